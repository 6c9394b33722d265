#pragma once
// The world's animation service: keeps the enabled animators and legacy animations (as
// handles, in the order they were enabled) and advances them in the frame's animation
// phase, after delayed calls and before LateUpdate.
#include "engine/anim/AnimationClip.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"

#include <unordered_set>
#include <vector>

namespace sw {

class AnimPlayer;

class AnimSystem final : public WorldSystem {
public:
    // Walks a snapshot: players enabled during the pass start next frame, players
    // disabled during it are skipped.
    Phase phase() const override { return Phase::Animation; }
    void Animate(World& world, float dt) override;

    void Add(AnimPlayer& player);
    void Remove(AnimPlayer& player);
    size_t PlayerCount() const { return players_.size() - holes_; }

    // True the first time an event nobody handles is seen, so it is reported once.
    bool FirstUnhandled(const AnimationEvent& event) { return unhandled_.insert(&event).second; }

private:
    void Compact();

    std::vector<Ref<AnimPlayer>> players_;  // empty entries are holes left by Remove
    size_t holes_ = 0;
    std::unordered_set<const AnimationEvent*> unhandled_;
};

// Adds the AnimSystem service to a world.
void InstallAnim(World& world);

}  // namespace sw
