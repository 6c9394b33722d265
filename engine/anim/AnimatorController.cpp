/*
 * Turns authored JSON into an animator controller whose states, parameters and clips refer to each
 * other by index or shared pointer, and checks controllers however they were made. Reading takes
 * two passes: the schemas fill the plain fields and check that names are strings, then Resolve
 * walks the same JSON beside the filled vectors and looks the names up. Clip names found in the
 * controller are linked there; the rest wait in clipName for LinkClips, which asks a resolver.
 * Read problems are collected in the ReadContext at their JSON path, while Validate throws at the
 * first one.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <nlohmann/json.hpp>

namespace sw {

namespace {

constexpr std::string_view kAny = "Any";

// Shared by the JSON pass and Validate, so both accept the same pairs. The Int case lists what it
// refuses: a mode added to ConditionMode would suit ints until it is excluded here.
bool ModeSuits(ConditionMode mode, AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Bool: return mode == ConditionMode::If || mode == ConditionMode::IfNot;
        case AnimatorParameterType::Trigger: return mode == ConditionMode::If;
        case AnimatorParameterType::Float: return mode == ConditionMode::Greater || mode == ConditionMode::Less;
        case AnimatorParameterType::Int: return mode != ConditionMode::If && mode != ConditionMode::IfNot;
    }
    return false;
}

// Wording for error messages only; it has to be kept in step with ModeSuits by hand. A trigger
// also accepts the spelling "Trigger" because the enum's name table maps that word to If.
const char* ModesFor(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Bool: return "If or IfNot";
        case AnimatorParameterType::Trigger: return "If (or Trigger)";
        case AnimatorParameterType::Float: return "Greater or Less";
        case AnimatorParameterType::Int: return "Greater, Less, Equals or NotEqual";
    }
    return "?";
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
std::string Index(size_t i) { return "[" + std::to_string(i) + "]"; }

// Custom readers that only check the kind of a name; the layer or the controller that
// knows the names turns it into an index.
void ReadName(const nlohmann::json& j, ReadContext& ctx) {
    if (!j.is_string()) ctx.Error("expected a name, found " + JsonKind(j));
}

// A state, a transition's source or target, by name in its layer ("Any" where allowed).
int StateByName(const AnimatorLayer& layer, const nlohmann::json& j, const char* key, bool anyAllowed, ReadContext& ctx) {
    ScopedPath p(ctx, key);
    const std::string name = j.get<std::string>();
    // Tested before the lookup, so "Any" is a keyword here and not a state name. Where it is not
    // allowed it falls through to the lookup and is reported like an unknown name.
    if (anyAllowed && name == kAny) return AnimatorTransition::kAnyState;
    const int index = layer.StateIndex(name);
    // The -1 returned on failure has the same value as kAnyState, so the recorded error, not the
    // result, tells the two apart.
    if (index < 0) ctx.Error("expected the name of a state in this layer, found " + Quoted(name));
    return index;
}

// Names of parameters in conditions, and the mode and threshold that suit each type.
void ResolveConditions(AnimatorController& c, AnimatorTransition& t, const nlohmann::json& tj, ReadContext& ctx) {
    // Beyond this point tj["conditions"] must exist: indexing a const json object with a missing
    // key is undefined behaviour. A non-empty vector shows that the key was there.
    if (t.conditions.empty()) return;
    ScopedPath p(ctx, "conditions");
    for (size_t i = 0; i < t.conditions.size(); ++i) {
        ScopedPath q(ctx, Index(i));
        AnimatorCondition& cond = t.conditions[i];
        // The vector was filled from this array, so index i means the same condition in both.
        const nlohmann::json& cj = tj["conditions"][i];
        const std::string name = cj["parameter"].get<std::string>();
        cond.parameter = c.ParameterIndex(name);
        if (cond.parameter < 0) {
            ScopedPath r(ctx, "parameter");
            ctx.Error("expected the name of a declared parameter, found " + Quoted(name));
            // Without a parameter there is no type to judge the mode and threshold against, so the
            // remaining checks are skipped for this condition.
            continue;
        }
        const AnimatorParameterType type = c.parameters[size_t(cond.parameter)].type;
        const bool numeric = type == AnimatorParameterType::Float || type == AnimatorParameterType::Int;
        // The JSON is asked, not cond.mode, since an omitted mode leaves the field at If and looks
        // the same as an authored one. Bools and triggers may omit it and get If; floats and ints
        // have no default, so {"parameter": "Speed", "threshold": 0.1} is an error.
        if (!cj.contains("mode")) {
            if (numeric) {
                ScopedPath r(ctx, "mode");
                ctx.Error(std::string("expected ") + ModesFor(type) + " (required for " + ParameterTypeName(type) +
                          " parameters), found nothing");
            }
            cond.mode = ConditionMode::If;
        } else if (!ModeSuits(cond.mode, type)) {
            ScopedPath r(ctx, "mode");
            // Quotes the authored word, because the enum value cannot tell "Trigger" from "If".
            ctx.Error(std::string("expected ") + ModesFor(type) + " for a " + ParameterTypeName(type) + " parameter, found " +
                      Quoted(cj["mode"].get<std::string>()));
        }
        if (numeric && !cj.contains("threshold")) ctx.Error("expected a \"threshold\", found nothing");
    }
}

// Expects lj to be the JSON object this layer was read from, since states and transitions are
// matched to it by position. Errors do not stop the walk, except for a layer without states, where
// no state name could be found.
void ResolveLayer(AnimatorController& c, AnimatorLayer& layer, const nlohmann::json& lj, ReadContext& ctx) {
    if (layer.states.empty()) {
        ScopedPath p(ctx, "states");
        return ctx.Error("expected at least one state, found none");
    }
    for (size_t i = 0; i < layer.states.size(); ++i) {
        AnimatorState& st = layer.states[i];
        ScopedPath p(ctx, "states"), q(ctx, Index(i));
        // StateIndex gives the first match, so a repeat finds an earlier index: in Idle, Run, Idle
        // the state at 2 gets 0 and is reported, while the first Idle passes.
        if (layer.StateIndex(st.name) != int(i)) {
            ScopedPath r(ctx, "name");
            ctx.Error("expected a state name not used before in the layer, found " + Quoted(st.name));
        }
        const nlohmann::json& sj = lj["states"][i];
        if (auto o = sj.find("cycleOffsetParameter"); o != sj.end()) {
            ScopedPath r(ctx, "cycleOffsetParameter");
            const std::string name = o->get<std::string>();
            st.cycleOffsetParameter = c.ParameterIndex(name);
            if (st.cycleOffsetParameter < 0 || c.parameters[size_t(st.cycleOffsetParameter)].type != AnimatorParameterType::Float)
                ctx.Error("expected the name of a float parameter, found " + Quoted(name));
        }
    }
    // An unknown name gives -1, which max turns into 0, so defaultState stays a valid index even
    // after an error. An omitted key keeps the default, the first state.
    if (auto d = lj.find("defaultState"); d != lj.end()) layer.defaultState = std::max(StateByName(layer, *d, "defaultState", false, ctx), 0);
    ScopedPath p(ctx, "transitions");
    for (size_t i = 0; i < layer.transitions.size(); ++i) {
        ScopedPath q(ctx, Index(i));
        AnimatorTransition& t = layer.transitions[i];
        const nlohmann::json& tj = lj["transitions"][i];
        // Not clamped like the target below, because -1 is a legal source: it means any state.
        t.from = StateByName(layer, tj["from"], "from", true, ctx);
        t.to = std::max(StateByName(layer, tj["to"], "to", false, ctx), 0);
        ResolveConditions(c, t, tj, ctx);
        // Such a transition would fire on every update.
        if (!t.hasExitTime && t.conditions.empty()) ctx.Error("expected conditions, an exit time, or both, found neither");
    }
}

// Names turned into indices and clips, once the whole controller was read.
void Resolve(AnimatorController& c, const nlohmann::json& j, ReadContext& ctx) {
    for (size_t i = 0; i < c.parameters.size(); ++i)
        if (c.ParameterIndex(c.parameters[i].name) != int(i)) {
            ScopedPath p(ctx, "parameters"), q(ctx, Index(i)), r(ctx, "name");
            ctx.Error("expected a parameter name not used before, found " + Quoted(c.parameters[i].name));
        }
    // One shared copy is made per named clip, so states naming the same clip hold the same
    // pointer. Animator::CheckEvents compares those pointers to report a shared clip once.
    std::map<std::string, std::shared_ptr<const AnimationClip>> named;
    for (auto& [name, clip] : c.clips) {
        auto shared = std::make_shared<AnimationClip>(clip);
        // A clip without a name of its own takes its key in "clips"; a name it was given is kept.
        if (shared->name.empty()) shared->name = name;
        named[name] = std::move(shared);
    }
    if (c.layers.empty()) {
        ScopedPath p(ctx, "layers");
        return ctx.Error("expected at least one layer, found none");
    }
    for (size_t l = 0; l < c.layers.size(); ++l) {
        AnimatorLayer& layer = c.layers[l];
        for (AnimatorState& s : layer.states)
            if (auto it = named.find(s.clipName); !s.clipName.empty() && it != named.end()) {
                // Clearing clipName marks the state as linked. A name not found here stays set,
                // without an error, for LinkClips to resolve.
                s.clip = it->second;
                s.clipName.clear();
            }
        // For a layer written at the top there is no "layers" array to index: the controller's
        // object is itself the layer's JSON, and error paths get no "layers" prefix.
        if (c.layerAtTop) {
            ResolveLayer(c, layer, j, ctx);
        } else {
            ScopedPath p(ctx, "layers"), q(ctx, Index(l));
            ResolveLayer(c, layer, j["layers"][l], ctx);
        }
    }
}

// Leaves a state with a clip, a clipName or neither, never both. Null gives neither, which is a
// state without a clip. A string is only stored, since looking it up has to wait until the
// controller's "clips" have been read.
void ReadStateClip(const nlohmann::json& j, AnimatorState& s, ReadContext& ctx) {
    s.clip.reset();
    s.clipName.clear();
    if (j.is_null()) return;
    if (j.is_string()) {
        s.clipName = j.get<std::string>();
        return;
    }
    if (!j.is_object()) return ctx.Error("expected a clip name or an inline clip object, found " + JsonKind(j));
    auto clip = std::make_shared<AnimationClip>();
    FieldTraits<AnimationClip>::Read(j, *clip, ctx);
    s.clip = std::move(clip);
}

// The field that is filled depends on p.type at the time of the call, so the type must be read
// before the default. The other default fields keep their initial values.
void ReadDefault(const nlohmann::json& j, AnimatorParameter& p, ReadContext& ctx) {
    switch (p.type) {
        case AnimatorParameterType::Bool:
        case AnimatorParameterType::Trigger: return FieldTraits<bool>::Read(j, p.defaultBool, ctx);
        case AnimatorParameterType::Float: return FieldTraits<float>::Read(j, p.defaultFloat, ctx);
        case AnimatorParameterType::Int: return FieldTraits<int>::Read(j, p.defaultInt, ctx);
    }
}

}  // namespace

// Returns the first match; the duplicate checks in ResolveLayer and Validate depend on that.
int AnimatorLayer::StateIndex(std::string_view stateName) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

int AnimatorController::ParameterIndex(std::string_view parameterName) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == parameterName) return static_cast<int>(i);
    return -1;
}

// Repeats the rules of the JSON pass on finished indices, for controllers assembled in code. It
// does not look at what only the reader enforces, such as the reserved state name "Any" or a
// missing threshold.
void AnimatorController::Validate() const {
    // Always throws, so the code after a failed check does not run. Later lines rely on this:
    // parameters is indexed by a condition's parameter only once the range test has passed.
    auto fail = [](const std::string& what) { throw std::runtime_error("animator controller: " + what); };
    for (size_t i = 0; i < parameters.size(); ++i)
        if (ParameterIndex(parameters[i].name) != static_cast<int>(i))
            fail("parameter '" + parameters[i].name + "' is declared twice");
    if (layers.empty()) fail("no layers");
    for (size_t l = 0; l < layers.size(); ++l) {
        const AnimatorLayer& layer = layers[l];
        const std::string where = "layer " + std::to_string(l);
        const int stateCount = static_cast<int>(layer.states.size());
        if (stateCount == 0) fail(where + " has no states");
        for (int s = 0; s < stateCount; ++s) {
            const AnimatorState& st = layer.states[static_cast<size_t>(s)];
            if (layer.StateIndex(st.name) != s) fail(where + ": state '" + st.name + "' is declared twice");
            const int o = st.cycleOffsetParameter;
            // A negative index means no offset parameter and is accepted. The upper bound is
            // tested first, so the type lookup stays in range.
            if (o >= static_cast<int>(parameters.size()) ||
                (o >= 0 && parameters[static_cast<size_t>(o)].type != AnimatorParameterType::Float))
                fail(where + ": state '" + st.name + "' takes its cycle offset from no float parameter");
        }
        if (layer.defaultState < 0 || layer.defaultState >= stateCount) fail(where + ": default state out of range");
        for (size_t t = 0; t < layer.transitions.size(); ++t) {
            const AnimatorTransition& tr = layer.transitions[t];
            const std::string tw = where + " transition " + std::to_string(t);
            if (tr.from != AnimatorTransition::kAnyState && (tr.from < 0 || tr.from >= stateCount))
                fail(tw + ": source state out of range");
            if (tr.to < 0 || tr.to >= stateCount) fail(tw + ": target state out of range");
            if (!tr.hasExitTime && tr.conditions.empty()) fail(tw + ": has neither conditions nor an exit time");
            for (const AnimatorCondition& c : tr.conditions) {
                if (c.parameter < 0 || c.parameter >= static_cast<int>(parameters.size()))
                    fail(tw + ": condition parameter out of range");
                const AnimatorParameterType type = parameters[static_cast<size_t>(c.parameter)].type;
                if (!ModeSuits(c.mode, type))
                    fail(tw + ": condition on '" + parameters[static_cast<size_t>(c.parameter)].name + "' needs " +
                         ModesFor(type));
            }
        }
    }
}

void AnimatorParameter::Describe(Schema<AnimatorParameter>& s) {
    s.Named("animator parameter")
        .Field("name", &AnimatorParameter::name).Required()
        .Field("type", &AnimatorParameter::type).Required()
        .Custom("default", &ReadDefault);
}

// The parameter reader leaves the index at 0 until ResolveConditions sets it. Mode and threshold
// are not marked required, because whether they are needed depends on the parameter's type,
// unknown at this stage.
void AnimatorCondition::Describe(Schema<AnimatorCondition>& s) {
    s.Named("condition")
        .Custom("parameter", [](const nlohmann::json& j, AnimatorCondition&, ReadContext& ctx) { ReadName(j, ctx); })
        .Required()
        .Field("mode", &AnimatorCondition::mode)
        .Field("threshold", &AnimatorCondition::threshold);
}

// Both state names are checked here for being strings and left unresolved: a transition cannot see
// its layer's states. ResolveLayer fills from and to.
void AnimatorTransition::Describe(Schema<AnimatorTransition>& s) {
    auto name = [](const nlohmann::json& j, AnimatorTransition&, ReadContext& ctx) { ReadName(j, ctx); };
    s.Named("transition")
        .Custom("from", name).Required()
        .Custom("to", name).Required()
        .Field("conditions", &AnimatorTransition::conditions)
        .Field("hasExitTime", &AnimatorTransition::hasExitTime)
        .Field("exitTime", &AnimatorTransition::exitTime).Min(0)
        .Field("duration", &AnimatorTransition::duration).Min(0)
        .Field("canTransitionToSelf", &AnimatorTransition::canTransitionToSelf);
}

void AnimatorState::Describe(Schema<AnimatorState>& s) {
    s.Named("state")
        .Field("name", &AnimatorState::name).Required()
        .Custom("clip", &ReadStateClip)
        .Field("speed", &AnimatorState::speed)
        .Field("loop", &AnimatorState::loop)
        .Custom("cycleOffsetParameter", [](const nlohmann::json& j, AnimatorState&, ReadContext& ctx) { ReadName(j, ctx); })
        .AfterRead([](AnimatorState& st, const nlohmann::json&, ReadContext& ctx) {
            // A state called "Any" could not be named as a source, since StateByName would take
            // the word for any state.
            if (st.name.empty() || st.name == kAny) {
                ScopedPath p(ctx, "name");
                ctx.Error("expected a state name other than \"\" and \"Any\", found " + Quoted(st.name));
            }
        });
}

void AnimatorLayer::Describe(Schema<AnimatorLayer>& s) {
    s.Named("layer")
        .Field("name", &AnimatorLayer::name)
        .Field("states", &AnimatorLayer::states).Required()
        .Custom("defaultState", [](const nlohmann::json& j, AnimatorLayer&, ReadContext& ctx) { ReadName(j, ctx); })
        .Field("transitions", &AnimatorLayer::transitions);
}

namespace {
// These field names also decide how a controller without "layers" is split: a key missing from
// this list is handed to the single layer. A new controller-level field must be added here or it
// would be read as the layer's.
void DescribeController(Schema<AnimatorController>& s) {
    s.Named("animator controller")
        .Field("parameters", &AnimatorController::parameters)
        .Field("clips", &AnimatorController::clips)
        .Field("layers", &AnimatorController::layers);
}
// Built on the first call and reused after that. Read needs it as an object of its own because it
// also asks it which keys belong to the controller.
const TypeInfo& ControllerSchema() {
    static TypeInfo info = [] {
        TypeInfo i;
        Schema<AnimatorController> s(i);
        DescribeController(s);
        return i;
    }();
    return info;
}
}  // namespace

void FieldTraits<AnimatorController>::Read(const nlohmann::json& j, AnimatorController& v, ReadContext& ctx) {
    if (!j.is_object()) return ctx.Error("expected an animator controller object, found " + JsonKind(j));
    // Starts from a fresh value, so nothing from an earlier read survives. Input that is not an
    // object returns above and leaves v as it was.
    v = AnimatorController{};
    const size_t before = ctx.ErrorCount();
    if (j.contains("layers")) {
        ReadFieldsFromJson(ControllerSchema(), j, &v, ctx);
    } else {
        // One layer written at the top: the controller's own keys, and the layer's.
        nlohmann::json own = nlohmann::json::object(), layer = nlohmann::json::object();
        // For example, {"parameters": [...], "states": [...], "defaultState": "Idle"} puts
        // parameters in own and the other two in layer. An unknown key also goes to the layer, so
        // it is the layer's schema that meets it.
        for (auto it = j.begin(); it != j.end(); ++it)
            (ControllerSchema().FindField(it.key()) ? own : layer)[it.key()] = it.value();
        ReadFieldsFromJson(ControllerSchema(), own, &v, ctx);
        v.layers.emplace_back();
        v.layerAtTop = true;
        ReadRecordJson(RecordSchemaHolder<AnimatorLayer>::Get(), layer, &v.layers.back(), ctx);
    }
    // Resolve takes names with get<std::string>() and indexes the JSON by vector position, which
    // holds only if this read added no errors. Comparing with the count from the start ignores
    // errors that were in the context before.
    if (ctx.ErrorCount() == before) Resolve(v, j, ctx);
}

// Safe to call again: states that already have a clip are skipped. Unlike Resolve, it keeps
// clipName after a clip is found.
void AnimatorController::LinkClips(const ClipResolver& resolver, ReadContext& ctx) {
    for (size_t l = 0; l < layers.size(); ++l) {
        const size_t pushed = layerAtTop ? 0 : 2;
        // Pushed by hand because the prefix is conditional, which a ScopedPath in this block could
        // not outlive. The loop after the states pops the same number, 2 or 0.
        if (!layerAtTop) ctx.PushPath("layers"), ctx.PushPath(Index(l));
        for (size_t i = 0; i < layers[l].states.size(); ++i) {
            AnimatorState& s = layers[l].states[i];
            if (s.clipName.empty() || s.clip) continue;
            // An empty resolver finds nothing, so the names still unlinked are then reported as
            // unknown.
            if (resolver) s.clip = resolver(s.clipName);
            if (s.clip) continue;
            ScopedPath p(ctx, "states"), q(ctx, Index(i)), r(ctx, "clip");
            ctx.Error("expected a clip of the controller (in \"clips\" or in \"Clips\"), found " + Quoted(s.clipName));
        }
        for (size_t k = 0; k < pushed; ++k) ctx.PopPath();
    }
}

// The words match the authored type names in the header's SW_ENUM_NAMES table; change both
// together so that messages use the spelling authors write.
const char* ParameterTypeName(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Bool: return "bool";
        case AnimatorParameterType::Float: return "float";
        case AnimatorParameterType::Int: return "int";
        case AnimatorParameterType::Trigger: return "trigger";
    }
    return "?";
}

}  // namespace sw
