#include "engine/anim/AnimatorController.h"

#include "engine/anim/JsonRead.h"

#include <map>
#include <stdexcept>

namespace sw {

using namespace animjson;

namespace {

constexpr std::string_view kAny = "Any";

bool ModeSuits(ConditionMode mode, AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Bool: return mode == ConditionMode::If || mode == ConditionMode::IfNot;
        case AnimatorParameterType::Trigger: return mode == ConditionMode::If;
        case AnimatorParameterType::Float: return mode == ConditionMode::Greater || mode == ConditionMode::Less;
        case AnimatorParameterType::Int: return mode != ConditionMode::If && mode != ConditionMode::IfNot;
    }
    return false;
}

const char* ModesFor(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Bool: return "If or IfNot";
        case AnimatorParameterType::Trigger: return "If (or Trigger)";
        case AnimatorParameterType::Float: return "Greater or Less";
        case AnimatorParameterType::Int: return "Greater, Less, Equals or NotEqual";
    }
    return "?";
}

class ControllerParser {
public:
    ControllerParser(AnimatorController& out, const ClipResolver& resolver) : out_(out), resolver_(resolver) {}

    void Parse(const Json& j) {
        ExpectObject(j, "");
        if (const Json* params = Optional(j, "parameters")) ParseParameters(*params, "parameters");
        if (const Json* clips = Optional(j, "clips")) ParseClips(*clips, "clips");
        if (const Json* layers = Optional(j, "layers")) {
            ExpectArray(*layers, "layers");
            if (layers->empty()) Fail("layers", "at least one layer");
            for (size_t i = 0; i < layers->size(); ++i) ParseLayer((*layers)[i], Index("layers", i));
        } else {
            ParseLayer(j, "");
        }
    }

private:
    void ParseParameters(const Json& params, const std::string& path) {
        ExpectArray(params, path);
        for (size_t i = 0; i < params.size(); ++i) {
            const Json& p = params[i];
            const std::string pp = Index(path, i);
            ExpectObject(p, pp);
            AnimatorParameter param;
            param.name = String(Member(p, "name", pp), Key(pp, "name"));
            if (out_.ParameterIndex(param.name) >= 0)
                Fail(Key(pp, "name"), "a parameter name not used before", p["name"]);
            param.type = static_cast<AnimatorParameterType>(
                OneOf(Member(p, "type", pp), Key(pp, "type"), {"bool", "float", "int", "trigger"}));
            if (const Json* d = Optional(p, "default")) {
                const std::string dp = Key(pp, "default");
                switch (param.type) {
                    case AnimatorParameterType::Bool:
                    case AnimatorParameterType::Trigger: param.defaultBool = Boolean(*d, dp); break;
                    case AnimatorParameterType::Float: param.defaultFloat = Number(*d, dp); break;
                    case AnimatorParameterType::Int: param.defaultInt = Integer(*d, dp); break;
                }
            }
            out_.parameters.push_back(std::move(param));
        }
    }

    void ParseClips(const Json& clips, const std::string& path) {
        ExpectObject(clips, path);
        for (const auto& [name, value] : clips.items()) {
            auto clip = std::make_shared<AnimationClip>(AnimationClip::FromJsonAt(value, Key(path, name)));
            if (clip->name.empty()) clip->name = name;
            namedClips_[name] = std::move(clip);
        }
    }

    std::shared_ptr<const AnimationClip> ResolveClip(const Json& c, const std::string& path) {
        if (c.is_null()) return nullptr;
        if (c.is_object()) return std::make_shared<AnimationClip>(AnimationClip::FromJsonAt(c, path));
        if (!c.is_string()) Fail(path, "a clip name or an inline clip object", c);
        const std::string& name = c.get_ref<const std::string&>();
        if (auto it = namedClips_.find(name); it != namedClips_.end()) return it->second;
        if (resolver_) {
            if (auto clip = resolver_(name)) return clip;
        }
        Fail(path, "a known clip (in \"clips\" or loadable)", c);
    }

    int StateByName(const AnimatorLayer& layer, const Json& name, const std::string& path) {
        const std::string s = String(name, path);
        const int index = layer.StateIndex(s);
        if (index < 0) Fail(path, "the name of a state in this layer", name);
        return index;
    }

    void ParseLayer(const Json& j, const std::string& path) {
        ExpectObject(j, path);
        AnimatorLayer layer;
        if (const Json* n = Optional(j, "name")) layer.name = String(*n, Key(path, "name"));
        const std::string sp = Key(path, "states");
        const Json& states = Member(j, "states", path);
        ExpectArray(states, sp);
        if (states.empty()) Fail(sp, "at least one state");
        for (size_t i = 0; i < states.size(); ++i) layer.states.push_back(ParseState(layer, states[i], Index(sp, i)));

        if (const Json* d = Optional(j, "defaultState"))
            layer.defaultState = StateByName(layer, *d, Key(path, "defaultState"));

        if (const Json* transitions = Optional(j, "transitions")) {
            const std::string tp = Key(path, "transitions");
            ExpectArray(*transitions, tp);
            for (size_t i = 0; i < transitions->size(); ++i)
                layer.transitions.push_back(ParseTransition(layer, (*transitions)[i], Index(tp, i)));
        }
        out_.layers.push_back(std::move(layer));
    }

    AnimatorState ParseState(const AnimatorLayer& layer, const Json& j, const std::string& path) {
        ExpectObject(j, path);
        AnimatorState state;
        state.name = String(Member(j, "name", path), Key(path, "name"));
        if (state.name.empty() || state.name == kAny)
            Fail(Key(path, "name"), "a state name other than \"\" and \"Any\"", j["name"]);
        if (layer.StateIndex(state.name) >= 0) Fail(Key(path, "name"), "a state name not used before", j["name"]);
        if (const Json* c = Optional(j, "clip")) state.clip = ResolveClip(*c, Key(path, "clip"));
        state.speed = NumberOr(j, "speed", 1.0f, path);
        if (const Json* l = Optional(j, "loop")) state.loop = Boolean(*l, Key(path, "loop"));
        if (const Json* o = Optional(j, "cycleOffsetParameter")) {
            const std::string op = Key(path, "cycleOffsetParameter");
            state.cycleOffsetParameter = out_.ParameterIndex(String(*o, op));
            if (state.cycleOffsetParameter < 0 ||
                out_.parameters[static_cast<size_t>(state.cycleOffsetParameter)].type != AnimatorParameterType::Float)
                Fail(op, "the name of a float parameter", *o);
        }
        return state;
    }

    AnimatorTransition ParseTransition(const AnimatorLayer& layer, const Json& j, const std::string& path) {
        ExpectObject(j, path);
        AnimatorTransition t;
        const Json& from = Member(j, "from", path);
        if (from.is_string() && from.get_ref<const std::string&>() == kAny)
            t.from = AnimatorTransition::kAnyState;
        else
            t.from = StateByName(layer, from, Key(path, "from"));
        t.to = StateByName(layer, Member(j, "to", path), Key(path, "to"));
        t.hasExitTime = BooleanOr(j, "hasExitTime", false, path);
        t.exitTime = NumberOr(j, "exitTime", 1.0f, path);
        if (t.exitTime < 0.0f) Fail(Key(path, "exitTime"), "an exit time of 0 or more", j["exitTime"]);
        t.duration = NumberOr(j, "duration", 0.0f, path);
        if (t.duration < 0.0f) Fail(Key(path, "duration"), "a duration of 0 or more", j["duration"]);
        t.canTransitionToSelf = BooleanOr(j, "canTransitionToSelf", true, path);
        if (const Json* conditions = Optional(j, "conditions")) {
            const std::string cp = Key(path, "conditions");
            ExpectArray(*conditions, cp);
            for (size_t i = 0; i < conditions->size(); ++i)
                t.conditions.push_back(ParseCondition((*conditions)[i], Index(cp, i)));
        }
        // Such a transition would fire on every update.
        if (!t.hasExitTime && t.conditions.empty()) Fail(path, "conditions, an exit time, or both");
        return t;
    }

    AnimatorCondition ParseCondition(const Json& j, const std::string& path) {
        ExpectObject(j, path);
        AnimatorCondition c;
        const Json& name = Member(j, "parameter", path);
        c.parameter = out_.ParameterIndex(String(name, Key(path, "parameter")));
        if (c.parameter < 0) Fail(Key(path, "parameter"), "the name of a declared parameter", name);
        const AnimatorParameterType type = out_.parameters[static_cast<size_t>(c.parameter)].type;
        if (const Json* m = Optional(j, "mode")) {
            const int mode =
                OneOf(*m, Key(path, "mode"), {"If", "IfNot", "Greater", "Less", "Equals", "NotEqual", "Trigger"});
            c.mode = mode == 6 ? ConditionMode::If : static_cast<ConditionMode>(mode);
            if (!ModeSuits(c.mode, type))
                Fail(Key(path, "mode"), std::string(ModesFor(type)) + " for " + ParameterTypeName(type) + " parameter", *m);
        } else if (type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger) {
            c.mode = ConditionMode::If;
        } else {
            Fail(Key(path, "mode"), std::string(ModesFor(type)) + " (required for " + ParameterTypeName(type) + " parameters)",
                 Json());
        }
        if (type == AnimatorParameterType::Float || type == AnimatorParameterType::Int)
            c.threshold = Number(Member(j, "threshold", path), Key(path, "threshold"));
        return c;
    }

    AnimatorController& out_;
    const ClipResolver& resolver_;
    std::map<std::string, std::shared_ptr<const AnimationClip>> namedClips_;
};

}  // namespace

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

void AnimatorController::Validate() const {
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

AnimatorController AnimatorController::FromJson(const Json& j, const ClipResolver& resolver, std::string_view origin) {
    AnimatorController controller;
    try {
        ControllerParser(controller, resolver).Parse(j);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(WithOrigin(origin, e.what()));
    }
    return controller;
}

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
