#pragma once
// An animator controller asset: parameters, layers of named states playing clips, and the
// transitions between them. Plain data; AnimatorInstance runs it.
#include "engine/anim/AnimationClip.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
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
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  // may be null: an empty one-second state
    float speed = 1.0f;
    std::optional<bool> loop;  // overrides the clip's loop flag
    // A float parameter read each time the state is entered and added to its start, as a
    // fraction of the clip: animators sharing one controller can play it out of phase.
    int cycleOffsetParameter = -1;

    bool Loops() const { return loop.value_or(clip ? clip->loop : false); }
};

struct AnimatorLayer {
    std::string name;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    int defaultState = 0;

    int StateIndex(std::string_view stateName) const;  // -1 when absent
};

// Finds a clip named by a controller (for example an asset path); returns null if unknown.
using ClipResolver = std::function<std::shared_ptr<const AnimationClip>(const std::string& name)>;

class AnimatorController {
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    int ParameterIndex(std::string_view parameterName) const;  // -1 when absent

    // Throws std::runtime_error if an index is out of range, a name is repeated or a
    // condition does not suit its parameter. FromJson output always passes.
    void Validate() const;

    // {"parameters":[{"name":"Speed","type":"float","default":0}, {"name":"Jump","type":"trigger"}],
    //  "clips":{"Walk":{...clip...}},
    //  "layers":[{"name":"Base","defaultState":"Idle",
    //             "states":[{"name":"Idle","clip":"Walk","speed":1,"loop":true}],
    //             "transitions":[{"from":"Any","to":"Jump","conditions":[{"parameter":"Jump"}],
    //                             "hasExitTime":false,"exitTime":0.9,"duration":0.1}]}]}
    // A single layer may also be written with "states"/"transitions"/"defaultState" at the top.
    // A state's "clip" is a name (looked up in "clips", then through `resolver`) or an
    // inline clip object. Errors throw std::runtime_error naming `origin` and the JSON path.
    static AnimatorController FromJson(const nlohmann::json& j, const ClipResolver& resolver = {},
                                       std::string_view origin = "");
};

}  // namespace sw
