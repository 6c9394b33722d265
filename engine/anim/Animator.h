#pragma once
// Plays an animator controller on a scene object: parameters, states and transitions
// from the controller asset, tracks written to the objects below it by path, and clip
// events calling operations of the behaviours on its own object.
#include "engine/anim/AnimAssets.h"
#include "engine/anim/AnimPlayer.h"
#include "engine/anim/AnimatorInstance.h"

#include <memory>
#include <string_view>

namespace sw {

class Animator : public AnimPlayer {
    SW_TYPE(Animator)
public:
    Ref<AnimatorControllerAsset> Controller;
    float speed = 1.0f;  // playback multiplier over every state's own speed

    // Parameters. An unknown name, a name of another type or a missing controller throws.
    void SetBool(std::string_view name, bool value);
    void SetFloat(std::string_view name, float value);
    void SetInteger(std::string_view name, int value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetBool(std::string_view name);
    float GetFloat(std::string_view name);
    int GetInteger(std::string_view name);

    // Jumps to a state, restarting it if it is already playing; the pose is written at
    // once. Throws for an unknown state or layer.
    void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0.0f);
    void SetSpeed(float s) { speed = s; }

    // False when there is no controller.
    bool IsInState(std::string_view stateName, int layer = 0) const;
    std::string_view CurrentStateName(int layer = 0) const;
    // Time in the current state over its length; counts on past 1 while looping.
    float NormalizedTime(int layer = 0) const;
    // The runtime state, or null when there is no controller. Made when the animator is
    // enabled (or first used before that); disabling drops it, so each enable starts
    // from the default states and parameter values. (The storage is kept across a
    // disable and started over in place, so pooled objects shown and hidden in play do
    // not allocate.)
    AnimatorInstance* instance() const { return stale_ ? nullptr : instance_.get(); }

    void OnEnable() override;
    void OnDisable() override;
    void Advance(float dt) override;

    static void Describe(Schema<Animator>& s) {
        s.Field("Controller", &Animator::Controller).Field("speed", &Animator::speed).Validate(&Animator::CheckEvents);
    }

    static void CheckEvents(const Animator& a, ReadContext& ctx);

private:
    // The runtime, made on first need; throws when there is no controller.
    AnimatorInstance& Runtime();
    bool MakeRuntime();

    std::unique_ptr<AnimatorInstance> instance_;
    // Set by OnDisable: instance_ is kept for reuse but counts as gone until it is
    // started over.
    bool stale_ = false;
    // Counts the runtime's starts, so an advance sees a handler that started it over.
    uint32_t starts_ = 0;
    // A runtime replaced while it was advancing stays alive until the advance has unwound.
    std::unique_ptr<AnimatorInstance> retired_;
    bool advancing_ = false;
    bool warnedNoController_ = false;
};

}  // namespace sw
