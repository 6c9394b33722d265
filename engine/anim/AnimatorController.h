#pragma once
// An animator controller asset: parameters, layers of named states playing clips, and the
// transitions between them. Plain data; AnimatorInstance runs it.
#include "engine/anim/AnimationClip.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

enum class AnimatorParameterType : uint8_t { Bool, Float, Int, Trigger };
// "bool", "float", "int" or "trigger", as authored.
const char* ParameterTypeName(AnimatorParameterType type);

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;  // bool and trigger

    // {"name": "Speed", "type": "float", "default": 0}; the default is of the type's kind.
    static void Describe(Schema<AnimatorParameter>& s);
};

enum class ConditionMode : uint8_t {
    If,        // bool is true / trigger is set
    IfNot,     // bool is false
    Greater,   // float or int above threshold
    Less,      // float or int below threshold
    Equals,    // int equal to threshold
    NotEqual,  // int not equal to threshold
};

struct AnimatorCondition {
    int parameter = 0;  // index into AnimatorController::parameters
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.0f;

    // {"parameter": "Speed", "mode": "Greater", "threshold": 0.1}; the parameter is
    // turned into its index by the controller, which also picks the default mode.
    static void Describe(Schema<AnimatorCondition>& s);
};

struct AnimatorTransition {
    static constexpr int kAnyState = -1;

    int from = kAnyState;  // state index in the layer, or kAnyState
    int to = 0;
    std::vector<AnimatorCondition> conditions;  // all must hold
    bool hasExitTime = false;
    // Normalized time of the source state. Below 1 on a looping state it comes round every
    // loop; otherwise the transition may leave once the state has played that far.
    float exitTime = 1.0f;
    // Cross-fade seconds. Kept for content, but transitions snap: the target starts at
    // once with no blending.
    float duration = 0.0f;
    bool canTransitionToSelf = true;  // only matters for transitions from any state

    // {"from": "Idle" or "Any", "to": "Run", "conditions": [...], "hasExitTime": false,
    //  "exitTime": 0.9, "duration": 0.1}; the layer turns the state names into indices.
    static void Describe(Schema<AnimatorTransition>& s);
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  // may be null: an empty one-second state
    float speed = 1.0f;
    std::optional<bool> loop;  // overrides the clip's loop flag
    // A float parameter read each time the state is entered and added to its start, as a
    // fraction of the clip: animators sharing one controller can play it out of phase.
    int cycleOffsetParameter = -1;
    // The clip's name as authored when the state names one ("Walk", "anim/walk.json"),
    // for clips found once the controller's file is read.
    std::string clipName;

    bool Loops() const { return loop.value_or(clip ? clip->loop : false); }

    // {"name": "Idle", "clip": name or an inline clip, "speed": 1, "loop": true,
    //  "cycleOffsetParameter": "Phase"}
    static void Describe(Schema<AnimatorState>& s);
};

struct AnimatorLayer {
    std::string name;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    int defaultState = 0;

    int StateIndex(std::string_view stateName) const;  // -1 when absent

    // {"name": "Base", "defaultState": "Idle", "states": [...], "transitions": [...]}
    static void Describe(Schema<AnimatorLayer>& s);
};

// Finds a clip named by a controller (for example an asset path); returns null if unknown.
using ClipResolver = std::function<std::shared_ptr<const AnimationClip>(const std::string& name)>;

class AnimatorController {
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
    // Clips written in the controller, by the name states give them.
    std::map<std::string, AnimationClip> clips;
    // One layer was authored with its keys at the top of the controller (no "layers").
    bool layerAtTop = false;

    int ParameterIndex(std::string_view parameterName) const;  // -1 when absent

    // Throws std::runtime_error if an index is out of range, a name is repeated or a
    // condition does not suit its parameter. A controller read from content always passes.
    void Validate() const;

    // Gives every state that names a clip outside the controller the clip `resolver`
    // finds; a name it does not know is reported at the state's JSON path.
    void LinkClips(const ClipResolver& resolver, ReadContext& ctx);

    // {"parameters": [parameter, ...], "clips": {"Walk": clip, ...}, "layers": [layer, ...]}
    // or, for a single layer, its "states"/"transitions"/"defaultState" at the top.
    // A state's "clip" is a name (looked up in "clips", then by LinkClips) or a clip.
};

template <>
struct FieldTraits<AnimatorController> {
    static void Read(const nlohmann::json& j, AnimatorController& v, ReadContext& ctx);
    static void Copy(const AnimatorController& a, AnimatorController& b, const CloneMap&) { b = a; }
};

}  // namespace sw

SW_ENUM_NAMES(sw::AnimatorParameterType, {"bool", sw::AnimatorParameterType::Bool},
              {"float", sw::AnimatorParameterType::Float}, {"int", sw::AnimatorParameterType::Int},
              {"trigger", sw::AnimatorParameterType::Trigger})
SW_ENUM_NAMES(sw::ConditionMode, {"If", sw::ConditionMode::If}, {"IfNot", sw::ConditionMode::IfNot},
              {"Greater", sw::ConditionMode::Greater}, {"Less", sw::ConditionMode::Less},
              {"Equals", sw::ConditionMode::Equals}, {"NotEqual", sw::ConditionMode::NotEqual},
              {"Trigger", sw::ConditionMode::If})
