/*
 * Keeps the enabled players in a list and advances them in order. Each player stores its own slot,
 * so Remove empties an entry without a search, and the hole stays until the next Animate begins.
 */
#include "engine/anim/AnimSystem.h"

#include "engine/anim/AnimPlayer.h"

namespace sw {

void AnimSystem::Add(AnimPlayer& player) {
    if (player.system_) return;
    player.system_ = this;
    player.slot_ = static_cast<uint32_t>(players_.size());
    players_.emplace_back(&player);
}

void AnimSystem::Remove(AnimPlayer& player) {
    if (player.system_ != this) return;
    if (player.slot_ < players_.size() && players_[player.slot_] == &player) {
        // Erasing the entry would shift later players under a running Animate loop and make their
        // slots wrong.
        players_[player.slot_].Reset();
        ++holes_;
    }
    player.system_ = nullptr;
    player.slot_ = UINT32_MAX;
}

void AnimSystem::Compact() {
    size_t w = 0;
    for (const Ref<AnimPlayer>& r : players_)
        if (AnimPlayer* p = r.Get()) {
            // With entries A, hole, C, the slot of C goes from 2 to 1.
            p->slot_ = static_cast<uint32_t>(w);
            players_[w++] = r;
        }
    players_.resize(w);
    holes_ = 0;
}

void AnimSystem::Animate(World&, float dt) {
    if (holes_ > 0) Compact();
    const size_t n = players_.size();
    for (size_t i = 0; i < n; ++i)
        if (AnimPlayer* p = players_[i].Get()) p->Advance(dt);
}

void InstallAnim(World& world) {
    if (!world.Service<AnimSystem>()) world.AddService(std::make_unique<AnimSystem>());
}

}  // namespace sw
