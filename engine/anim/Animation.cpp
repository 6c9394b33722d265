/*
 * Plays named clips through a LegacyAnimation that Player() builds once from the clip fields and
 * binds to the scene objects. Play selects a clip and shows its first pose; from then on each
 * Advance moves it by dt and applies the output. Both paths end in Apply, which needs the binding
 * made in Player().
 */
#include "engine/anim/Animation.h"

#include <algorithm>

#include "engine/core/World.h"

namespace sw {

SW_DEFINE_TYPE(Animation)

LegacyAnimation& Animation::Player() {
    if (player_) return *player_;
    player_ = std::make_unique<LegacyAnimation>();
    auto add = [&](const Ref<AnimationClipAsset>& ref) {
        const AnimationClipAsset* asset = ref.Get();
        // A clip whose name is already taken is passed over, so a default that is also listed in
        // clips is added once. Empty references and assets without a clip are skipped.
        if (asset && asset->Clip() && !player_->HasClip(asset->Clip()->name)) player_->AddClip(asset->Clip());
    };
    for (const Ref<AnimationClipAsset>& ref : clips) add(ref);
    add(clip);
    if (const AnimationClipAsset* def = clip.Get(); def && def->Clip()) player_->SetDefaultClip(def->Clip()->name);
    BindPaths(player_->Paths());
    return *player_;
}

bool Animation::Play() {
    if (!Player().Play()) return false;
    ShowPose();
    return true;
}

void Animation::Play(std::string_view clipName) {
    LegacyAnimation& player = Player();
    if (!player.HasClip(clipName))
        throw GameError(Component::Label() + " has no clip \"" + std::string(clipName) + "\"");
    player.Play(clipName);
    ShowPose();
}

void Animation::Stop() {
    if (player_) player_->Stop();
}

void Animation::ShowPose() {
    // Outside an advance the first pose shows at once; inside one (an event handler)
    // the advance samples the new clip itself.
    if (advancing_) return;
    player_->Update(0.0f, events());
    Apply(player_->Output());
}

void Animation::Awake() {
    // Made now rather than at the first play, which may come from inside a frame (an
    // animation event of another object).
    if (clip || !clips.empty()) Player();
}

void Animation::OnEnable() {
    AnimPlayer::OnEnable();
    if (playAutomatically) Play();
}

void Animation::Advance(float dt) {
    if (!player_ || !player_->IsPlaying()) return;
    advancing_ = true;
    world().Guard(*this, "animation", [&] { player_->Update(dt, events()); });
    advancing_ = false;
    Apply(player_->Output());
}

void Animation::CheckEvents(const Animation& a, ReadContext& ctx) {
    std::vector<const AnimationClipAsset*> all;
    for (const auto& c : a.clips) all.push_back(c.Get());
    // Pushed last even when empty, so the final position marks the default and the earlier indices
    // match those in clips.
    all.push_back(a.clip.Get());
    for (size_t i = 0; i < all.size(); ++i) {
        const AnimationClipAsset* c = all[i];
        // An asset is checked at its first place only. With clips {walk, run} and default walk,
        // the entry at 2 is found again at 0 and skipped, so its errors appear under clips[0].
        if (!c || !c->Clip() || std::find(all.begin(), all.begin() + i, c) != all.begin() + i) continue;
        const bool isDefault = i + 1 == all.size();
        ScopedPath field(ctx, isDefault ? "clip" : "clips");
        if (isDefault) {
            CheckEventReceivers(a, *c->Clip(), c->path(), ctx);
        } else {
            ScopedPath entry(ctx, "[" + std::to_string(i) + "]");
            CheckEventReceivers(a, *c->Clip(), c->path(), ctx);
        }
    }
}

}  // namespace sw
