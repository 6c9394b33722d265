#include "engine/anim/Animator.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace sw {

SW_DEFINE_TYPE(Animator)

bool Animator::MakeRuntime() {
    const AnimatorControllerAsset* asset = Controller.Get();
    if (!asset || !asset->Controller()) return false;
    if (instance_ && !advancing_ && &instance_->Controller() == asset->Controller().get()) {
        // The runtime kept from before a disable plays the same controller: start it over.
        // (Not while it is advancing: that advance keeps walking the old state.)
        instance_->Reset();
    } else {
        try {
            auto fresh = std::make_unique<AnimatorInstance>(asset->Controller());
            if (advancing_) retired_ = std::move(instance_);
            instance_ = std::move(fresh);
        } catch (const std::exception& e) {
            // A controller built in code can be invalid; loaded ones were checked at load.
            if (!warnedNoController_) Log::Error(Component::Label() + ": " + e.what());
            warnedNoController_ = true;
            return false;
        }
    }
    stale_ = false;
    ++starts_;
    BindPaths(instance_->Paths());
    return true;
}

AnimatorInstance& Animator::Runtime() {
    if (!instance() && !MakeRuntime()) throw GameError(Component::Label() + " has no usable animator controller");
    return *instance_;
}

namespace {
// The runtime throws std::runtime_error for bad names; callers get the animator named.
template <class F>
decltype(auto) Named(const Animator& animator, F&& f) {
    try {
        return f();
    } catch (const GameError&) {
        throw;
    } catch (const std::exception& e) {
        throw GameError(animator.Component::Label() + ": " + e.what());
    }
}
}  // namespace

void Animator::SetBool(std::string_view name, bool value) { Named(*this, [&] { Runtime().SetBool(name, value); }); }
void Animator::SetFloat(std::string_view name, float value) { Named(*this, [&] { Runtime().SetFloat(name, value); }); }
void Animator::SetInteger(std::string_view name, int value) { Named(*this, [&] { Runtime().SetInteger(name, value); }); }
void Animator::SetTrigger(std::string_view name) { Named(*this, [&] { Runtime().SetTrigger(name); }); }
void Animator::ResetTrigger(std::string_view name) { Named(*this, [&] { Runtime().ResetTrigger(name); }); }
bool Animator::GetBool(std::string_view name) { return Named(*this, [&] { return Runtime().GetBool(name); }); }
float Animator::GetFloat(std::string_view name) { return Named(*this, [&] { return Runtime().GetFloat(name); }); }
int Animator::GetInteger(std::string_view name) { return Named(*this, [&] { return Runtime().GetInteger(name); }); }

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    Named(*this, [&] {
        AnimatorInstance& rt = Runtime();
        rt.Play(stateName, layer, normalizedTime);
        // Outside an advance the new pose shows at once; inside one (an event handler),
        // the advance samples it before writing.
        if (!advancing_) {
            rt.Sample();
            Apply(rt.Output());
        }
    });
}

bool Animator::IsInState(std::string_view stateName, int layer) const {
    const AnimatorInstance* rt = instance();
    if (!rt || layer < 0 || layer >= rt->LayerCount()) return false;
    return rt->CurrentStateName(layer) == stateName;
}

std::string_view Animator::CurrentStateName(int layer) const {
    const AnimatorInstance* rt = instance();
    if (!rt || layer < 0 || layer >= rt->LayerCount()) return {};
    return rt->CurrentStateName(layer);
}

float Animator::NormalizedTime(int layer) const {
    const AnimatorInstance* rt = instance();
    if (!rt || layer < 0 || layer >= rt->LayerCount()) return 0.0f;
    return rt->NormalizedTime(layer);
}

void Animator::OnEnable() {
    if (!instance()) MakeRuntime();
    AnimPlayer::OnEnable();
}

void Animator::OnDisable() {
    AnimPlayer::OnDisable();
    stale_ = true;
}

void Animator::Advance(float dt) {
    // A controller set after the animator was enabled starts playing here.
    if (!instance() && !MakeRuntime()) {
        if (!warnedNoController_) Log::Warning(Component::Label() + " has no usable animator controller; it plays nothing");
        warnedNoController_ = true;
        return;
    }
    AnimatorInstance* rt = instance_.get();
    const uint32_t starts = starts_;
    rt->SetSpeed(speed);
    advancing_ = true;
    struct Done {
        Animator& a;
        ~Done() {
            a.advancing_ = false;
            a.retired_.reset();
        }
    } done{*this};
    // Events run inside Update; each handler call is guarded, so Update itself only
    // throws on misuse, which is reported against this animator.
    world().Guard(*this, "animation", [&] { rt->Update(dt, events()); });
    // A handler may have disabled this animator (dropping its runtime), started it over
    // or played another state: write only what the live runtime sampled.
    if (instance() != rt || starts_ != starts) return;
    if (!BoundTo(rt->Paths())) BindPaths(rt->Paths());
    Apply(rt->Output());
}

void Animator::CheckEvents(const Animator& a, ReadContext& ctx) {
    const AnimatorControllerAsset* asset = a.Controller.Get();
    if (!asset || !asset->Controller()) return;
    ScopedPath p(ctx, "Controller");
    std::vector<const AnimationClip*> seen;  // states may share a clip: report it once
    for (const AnimatorLayer& layer : asset->Controller()->layers)
        for (const AnimatorState& state : layer.states) {
            if (!state.clip || std::find(seen.begin(), seen.end(), state.clip.get()) != seen.end()) continue;
            seen.push_back(state.clip.get());
            CheckEventReceivers(a, *state.clip, "the state \"" + state.name + "\" of " + asset->path(), ctx);
        }
}

}  // namespace sw
