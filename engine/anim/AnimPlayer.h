#pragma once
// What the animator and the legacy animation components share: a place in the world's
// AnimSystem while enabled, the objects their tracks animate (found by path once, kept
// as handles) and the routing of clip events to the operations of the behaviours on
// their own object.
#include "engine/anim/AnimationOutput.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/anim/AnimationClip.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sw {

class AnimSystem;
class ReadContext;
class FieldInfo;
class Component;
class Transform;

class AnimPlayer : public Behaviour {
public:
    // Moves the animation by dt seconds of game time, fires its events and writes the
    // sampled values to the objects. Called by AnimSystem in the frame's animation phase.
    virtual void Advance(float dt) = 0;

    void OnEnable() override;
    void OnDisable() override;

    // Content check: every event of `clip` reaches a behaviour on `player`'s object or
    // above it (`where` names the clip for the message).
    static void CheckEventReceivers(const AnimPlayer& player, const AnimationClip& clip, const std::string& where,
                                    ReadContext& ctx);

protected:
    // Finds the object of every path ("" is this object); a path with no object is
    // skipped from then on, with one warning for this component.
    void BindPaths(const std::vector<std::string>& paths);
    bool BoundTo(const std::vector<std::string>& paths) const { return boundCount_ == paths.size(); }
    // Writes sampled values to the bound objects.
    void Apply(const std::vector<AnimatedValue>& values);
    AnimationEventSink& events() { return router_; }

private:
    friend class AnimSystem;
    struct EventRouter final : AnimationEventSink {
        explicit EventRouter(AnimPlayer* o) : owner(o) {}
        AnimPlayer* owner;
        void OnAnimationEvent(const AnimationEvent& event) override { owner->Dispatch(event); }
    };
    // Calls the event's operation on every behaviour of this object that has one.
    void Dispatch(const AnimationEvent& event);

    // A Field track's component and field on its object, found on first use.
    struct FieldTarget {
        const AnimationTrack* track;
        uint32_t pathIndex;
        Ref<Component> component;
        const FieldInfo* field;
    };
    const FieldTarget* FieldFor(const AnimatedValue& v, Transform& target);
    std::vector<FieldTarget> fields_;

    EventRouter router_{this};
    std::vector<Ref<Transform>> targets_;  // per path index; empty where nothing was found
    size_t boundCount_ = SIZE_MAX;
    bool warnedMissing_ = false;
    AnimSystem* system_ = nullptr;  // set while registered
    uint32_t slot_ = UINT32_MAX;
};

}  // namespace sw
