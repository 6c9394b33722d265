#pragma once
// A simple clip player on a scene object: named clip assets, one of them the default,
// played one at a time on request. Tracks and events work as on the Animator.
#include "engine/anim/AnimAssets.h"
#include "engine/anim/AnimPlayer.h"
#include "engine/anim/LegacyAnimation.h"

#include <memory>
#include <string_view>
#include <vector>

namespace sw {

class Animation : public AnimPlayer {
    SW_TYPE(Animation)
public:
    std::vector<Ref<AnimationClipAsset>> clips;
    Ref<AnimationClipAsset> clip;  // the default; the first of `clips` when not set
    bool playAutomatically = true;  // play the default clip whenever enabled

    // Plays the default clip from its start; false when there is none.
    bool Play();
    // Plays a clip by name (its clip name, by default its asset name) from its start,
    // even if it is already playing. Throws for an unknown name.
    void Play(std::string_view clipName);
    void Stop();
    bool isPlaying() const { return player_ && player_->IsPlaying(); }
    bool IsPlaying(std::string_view clipName) const { return player_ && player_->IsPlaying(clipName); }
    // Seconds into the playing clip.
    float time() const { return player_ ? player_->Time() : 0.0f; }

    void Awake() override;
    void OnEnable() override;
    void Advance(float dt) override;

    static void Describe(Schema<Animation>& s) {
        s.Field("clips", &Animation::clips)
            .Field("clip", &Animation::clip)
            .Field("playAutomatically", &Animation::playAutomatically)
            .Validate(&Animation::CheckEvents);
    }
    static void CheckEvents(const Animation& a, ReadContext& ctx);

private:
    // The player, made from the clip fields at creation when they are authored, else on
    // first need.
    LegacyAnimation& Player();
    void ShowPose();

    std::unique_ptr<LegacyAnimation> player_;
    bool advancing_ = false;
};

}  // namespace sw
