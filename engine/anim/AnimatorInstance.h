#pragma once
// The runtime of one animator: parameter values, the current state of each layer, its play
// position and the values sampled from it. The object layer applies Output() to the objects
// named by path and routes events to behaviours.
#include "engine/anim/AnimatorController.h"
#include "engine/anim/ClipPlayhead.h"

#include <memory>
#include <string_view>
#include <vector>

namespace sw {

class AnimatorInstance {
public:
    // Every layer starts in its default state at time 0. Throws if the controller is invalid.
    explicit AnimatorInstance(std::shared_ptr<const AnimatorController> controller);

    // Setting or reading a parameter that does not exist, or has another type, throws.
    void SetBool(std::string_view name, bool value);
    void SetFloat(std::string_view name, float value);
    void SetInteger(std::string_view name, int value);
    void SetTrigger(std::string_view name);    // stays set until a transition consumes it
    void ResetTrigger(std::string_view name);
    bool GetBool(std::string_view name) const;  // also reads whether a trigger is set
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;

    // Back to how the constructor left it: every parameter at its default, every layer in
    // its default state at time 0, speed 1. Allocates nothing.
    void Reset();

    // Jumps to a state (restarting it if it is the current one) at a normalized time.
    // Throws for an unknown state or layer.
    void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0.0f);

    // Playback multiplier over every state's own speed.
    void SetSpeed(float speed) { speed_ = speed; }
    float Speed() const { return speed_; }

    int LayerCount() const { return static_cast<int>(layers_.size()); }
    std::string_view CurrentStateName(int layer = 0) const;
    // Time in the current state over its clip's length; counts on past 1 while looping,
    // stops at 1 for a clip that does not loop.
    float NormalizedTime(int layer = 0) const;

    // Advances every layer by dt seconds: moves time and fires the events crossed, takes at
    // most one transition per layer (any-state transitions first, then the current
    // state's, in authored order), then samples every layer into Output().
    void Update(float dt, AnimationEventSink& events);

    // Values from the last Update (or Sample), layers in order; reused, never reallocated.
    const std::vector<AnimatedValue>& Output() const { return output_; }
    // Samples the current positions without moving time (for example right after Play).
    void Sample();
    // Every distinct track path of the controller; AnimatedValue::pathIndex points in here.
    const std::vector<std::string>& Paths() const { return paths_; }

    const AnimatorController& Controller() const { return *controller_; }

private:
    struct ParameterValue {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };
    struct LayerRuntime {
        int state = 0;
        ClipPlayhead head;
    };

    const LayerRuntime& LayerAt(int layer) const;
    size_t Parameter(std::string_view name, AnimatorParameterType type, bool triggerAllowed = false) const;
    void Enter(size_t layer, int state, double normalizedTime);
    bool ConditionsHold(const AnimatorTransition& t) const;
    static bool ExitTimeReached(const AnimatorTransition& t, bool loops, double n0, double n1);
    void TakeTransitions(size_t layer, double n0, double n1);

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<ParameterValue> values_;
    std::vector<LayerRuntime> layers_;
    std::vector<std::string> paths_;
    std::vector<std::vector<TrackPaths>> statePaths_;  // [layer][state] -> path index per track
    std::vector<AnimatedValue> output_;
    float speed_ = 1.0f;
    bool updating_ = false;
};

}  // namespace sw
