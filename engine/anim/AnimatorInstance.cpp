/*
 * Runs one animator over a shared, read-only controller, keeping the parameter values, each
 * layer's current state and playhead, and the sampled output. The constructor validates the
 * controller and builds the path tables, so that later steps can index without further checks.
 * Update moves each layer's playhead, which sends events to the sink, then tests transitions
 * against the parameters and finally samples the layers. Constructor, Reset, Play and transitions
 * all start a state through Enter, which restarts the playhead. Parameters are shared by the
 * layers, so a trigger consumed in one layer is already clear for the layers updated after it.
 */
#include "engine/anim/AnimatorInstance.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace sw {

namespace {

// Returns the index of an equal path if there is one and appends otherwise, so tracks of different
// clips that drive the same path share one index. The search is linear, which is paid only while
// the constructor runs.
uint32_t PathIndex(std::vector<std::string>& paths, const std::string& path) {
    auto it = std::find(paths.begin(), paths.end(), path);
    if (it != paths.end()) return static_cast<uint32_t>(it - paths.begin());
    paths.push_back(path);
    return static_cast<uint32_t>(paths.size() - 1);
}

}  // namespace

AnimatorInstance::AnimatorInstance(std::shared_ptr<const AnimatorController> controller)
    : controller_(std::move(controller)) {
    if (!controller_) throw std::invalid_argument("AnimatorInstance needs a controller");
    // Must come before the tables are built: state, parameter and transition indices are used
    // unchecked from here on.
    controller_->Validate();

    values_.resize(controller_->parameters.size());

    // Only one state per layer is sampled at a time, so the output needs room for the largest
    // track count of each layer. Layers whose biggest clips have 5 and 2 tracks reserve 7 values.
    size_t capacity = 0;
    statePaths_.resize(controller_->layers.size());
    for (size_t l = 0; l < controller_->layers.size(); ++l) {
        size_t most = 0;
        for (const AnimatorState& state : controller_->layers[l].states) {
            TrackPaths trackPaths;
            if (state.clip) {
                for (const AnimationTrack& track : state.clip->tracks) trackPaths.push_back(PathIndex(paths_, track.path));
                most = std::max(most, state.clip->tracks.size());
            }
            // Pushed even when the state has no clip, so that the position in this list stays
            // equal to the state index.
            statePaths_[l].push_back(std::move(trackPaths));
        }
        capacity += most;
    }
    output_.reserve(capacity);

    layers_.resize(controller_->layers.size());
    Reset();
}

void AnimatorInstance::Reset() {
    for (size_t p = 0; p < values_.size(); ++p) {
        const AnimatorParameter& def = controller_->parameters[p];
        values_[p] = ParameterValue{def.defaultFloat, def.defaultInt, def.defaultBool};
    }
    speed_ = 1.0f;
    output_.clear();
    // Entered after the parameters are restored, because a state's cycle offset reads its value
    // from them.
    for (size_t l = 0; l < layers_.size(); ++l) Enter(l, controller_->layers[l].defaultState, 0.0);
}

const AnimatorInstance::LayerRuntime& AnimatorInstance::LayerAt(int layer) const {
    if (layer < 0 || layer >= LayerCount())
        throw std::out_of_range("animator has no layer " + std::to_string(layer));
    return layers_[static_cast<size_t>(layer)];
}

// Turns a name into an index for values_, throwing on an unknown name or a wrong type. Only
// GetBool passes triggerAllowed, so SetBool on a trigger throws.
size_t AnimatorInstance::Parameter(std::string_view name, AnimatorParameterType type, bool triggerAllowed) const {
    const int index = controller_->ParameterIndex(name);
    if (index < 0) throw std::runtime_error("animator has no parameter '" + std::string(name) + "'");
    const AnimatorParameterType actual = controller_->parameters[static_cast<size_t>(index)].type;
    if (actual != type && !(triggerAllowed && actual == AnimatorParameterType::Trigger))
        throw std::runtime_error("animator parameter '" + std::string(name) + "' is " + ParameterTypeName(actual) + ", not " +
                                 ParameterTypeName(type));
    return static_cast<size_t>(index);
}

void AnimatorInstance::SetBool(std::string_view name, bool value) {
    values_[Parameter(name, AnimatorParameterType::Bool)].b = value;
}
void AnimatorInstance::SetFloat(std::string_view name, float value) {
    values_[Parameter(name, AnimatorParameterType::Float)].f = value;
}
void AnimatorInstance::SetInteger(std::string_view name, int value) {
    values_[Parameter(name, AnimatorParameterType::Int)].i = value;
}
void AnimatorInstance::SetTrigger(std::string_view name) {
    values_[Parameter(name, AnimatorParameterType::Trigger)].b = true;
}
void AnimatorInstance::ResetTrigger(std::string_view name) {
    values_[Parameter(name, AnimatorParameterType::Trigger)].b = false;
}
bool AnimatorInstance::GetBool(std::string_view name) const {
    return values_[Parameter(name, AnimatorParameterType::Bool, true)].b;
}
float AnimatorInstance::GetFloat(std::string_view name) const {
    return values_[Parameter(name, AnimatorParameterType::Float)].f;
}
int AnimatorInstance::GetInteger(std::string_view name) const {
    return values_[Parameter(name, AnimatorParameterType::Int)].i;
}

void AnimatorInstance::Play(std::string_view stateName, int layer, float normalizedTime) {
    LayerAt(layer);  // range check
    const int state = controller_->layers[static_cast<size_t>(layer)].StateIndex(stateName);
    if (state < 0)
        throw std::runtime_error("animator layer " + std::to_string(layer) + " has no state '" +
                                 std::string(stateName) + "'");
    // The output keeps its old samples until the next Update or Sample.
    Enter(static_cast<size_t>(layer), state, std::isfinite(normalizedTime) ? normalizedTime : 0.0);
}

void AnimatorInstance::Enter(size_t layer, int state, double normalizedTime) {
    const AnimatorState& s = controller_->layers[layer].states[static_cast<size_t>(state)];
    LayerRuntime& rt = layers_[layer];
    rt.state = state;
    if (s.cycleOffsetParameter >= 0) {
        normalizedTime += static_cast<double>(values_[static_cast<size_t>(s.cycleOffsetParameter)].f);
        if (s.Loops()) normalizedTime -= std::floor(normalizedTime);  // any offset, even past 0..1, is a phase
    }
    rt.head.Start(s.clip.get(), s.Loops(), normalizedTime * ClipPlayhead::LengthOf(s.clip.get()));
}

std::string_view AnimatorInstance::CurrentStateName(int layer) const {
    const int state = LayerAt(layer).state;
    return controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)].name;
}

float AnimatorInstance::NormalizedTime(int layer) const {
    return static_cast<float>(LayerAt(layer).head.NormalizedTime());
}

// A transition with no conditions holds at once, leaving only its exit time to wait for.
bool AnimatorInstance::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const ParameterValue& v = values_[static_cast<size_t>(c.parameter)];
        const bool isInt = controller_->parameters[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Int;
        const double value = isInt ? static_cast<double>(v.i) : static_cast<double>(v.f);
        bool holds = false;
        switch (c.mode) {
            case ConditionMode::If: holds = v.b; break;
            case ConditionMode::IfNot: holds = !v.b; break;
            case ConditionMode::Greater: holds = value > c.threshold; break;
            case ConditionMode::Less: holds = value < c.threshold; break;
            // The threshold is stored as a float, so it is rounded to the nearest integer before
            // comparing: 2.6 matches 3.
            case ConditionMode::Equals: holds = v.i == static_cast<int>(std::lround(c.threshold)); break;
            case ConditionMode::NotEqual: holds = v.i != static_cast<int>(std::lround(c.threshold)); break;
        }
        if (!holds) return false;
    }
    return true;
}

bool AnimatorInstance::ExitTimeReached(const AnimatorTransition& t, bool loops, double n0, double n1) {
    if (!t.hasExitTime) return true;
    const double exit = t.exitTime;
    if (loops && exit < 1.0) {
        // Comes round once per loop: did this step cross k + exit for some whole k?
        const double lo = std::min(n0, n1);
        const double hi = std::max(n0, n1);
        if (hi == lo) return false;
        // The first whole loop whose exit point is not before lo. With exit 0.5 and a step from
        // 1.4 to 1.6, k is 1 and the point 1.5 lies inside; a step from 1.6 to 1.8 gives 2.5 and
        // fails. The range includes lo but not hi, so a point landing exactly on hi is left to the
        // next forward step.
        const double k = std::ceil(lo - exit);
        return k + exit < hi;
    }
    // A clip that does not loop stops at 1, so later exit times mean its end.
    return n1 >= (loops ? exit : std::min(exit, 1.0));
}

void AnimatorInstance::TakeTransitions(size_t layer, double n0, double n1) {
    const AnimatorLayer& def = controller_->layers[layer];
    LayerRuntime& rt = layers_[layer];
    const bool loops = rt.head.Looping();
    const AnimatorTransition* chosen = nullptr;
    // Any-state transitions take priority over the current state's own.
    for (int pass = 0; pass < 2 && !chosen; ++pass) {
        for (const AnimatorTransition& t : def.transitions) {
            const bool fromAny = t.from == AnimatorTransition::kAnyState;
            // kAnyState is negative and so never equals a current state, which keeps the second
            // pass to the state's own transitions.
            if (pass == 0 ? !fromAny : t.from != rt.state) continue;
            if (fromAny && t.to == rt.state && !t.canTransitionToSelf) continue;
            if (ConditionsHold(t) && ExitTimeReached(t, loops, n0, n1)) {
                chosen = &t;
                break;
            }
        }
    }
    if (!chosen) return;
    // A trigger is used up by the one transition that fired on it.
    for (const AnimatorCondition& c : chosen->conditions)
        if (controller_->parameters[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
            values_[static_cast<size_t>(c.parameter)].b = false;
    // The target begins at 0 plus its cycle offset; time by which the step overshot the exit point
    // is not carried over.
    Enter(layer, chosen->to, 0.0);
}

void AnimatorInstance::Update(float dt, AnimationEventSink& events) {
    if (updating_) throw std::logic_error("AnimatorInstance::Update called from one of its own events");
    updating_ = true;
    // Clears the flag on every way out, including an exception from the sink, which would
    // otherwise leave each later Update throwing.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{updating_};

    // A NaN or infinite step would stay in the playhead's time for good. A zero step still tests
    // transitions and samples.
    if (!std::isfinite(dt)) dt = 0.0f;
    for (size_t l = 0; l < layers_.size(); ++l) {
        LayerRuntime& rt = layers_[l];
        const AnimatorState& state = controller_->layers[l].states[static_cast<size_t>(rt.state)];
        const double delta = static_cast<double>(dt) * speed_ * state.speed;
        // Read before Advance moves the time, since the exit test needs both ends of the step.
        const double n0 = rt.head.NormalizedTime();
        // False when an event handler jumped this layer elsewhere: that jump stands.
        if (rt.head.Advance(delta, events)) TakeTransitions(l, n0, rt.head.NormalizedTime());
    }
    Sample();
}

// Clearing keeps the reserved capacity. Layers append in order without merging, so a path driven
// by two layers appears twice, the later layer last.
void AnimatorInstance::Sample() {
    output_.clear();
    for (size_t l = 0; l < layers_.size(); ++l)
        layers_[l].head.Sample(statePaths_[l][static_cast<size_t>(layers_[l].state)], paths_, output_);
}

}  // namespace sw
