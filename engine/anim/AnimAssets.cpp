/*
 * Turns the data read into shared, const clips and controllers that players can hold. A clip is
 * copied first, so filling in its name leaves Data as authored.
 */
#include "engine/anim/AnimAssets.h"

namespace sw {

SW_DEFINE_TYPE(AnimationClipAsset)
SW_DEFINE_TYPE(AnimatorControllerAsset)

void AnimationClipAsset::Loaded(ReadContext&) {
    auto clip = std::make_shared<AnimationClip>(Data);
    if (clip->name.empty()) clip->name = name();
    clip_ = std::move(clip);
}

void AnimatorControllerAsset::Loaded(ReadContext& ctx) {
    const ClipResolver resolver = [this](const std::string& wanted) -> std::shared_ptr<const AnimationClip> {
        for (const Ref<AnimationClipAsset>& ref : Clips) {
            const AnimationClipAsset* clip = ref.Get();
            if (clip && (clip->path() == wanted || clip->name() == wanted)) return clip->Clip();
        }
        return nullptr;
    };
    // The context may already hold errors from elsewhere, so only an increase during LinkClips
    // keeps controller_ from being set.
    const size_t before = ctx.ErrorCount();
    ScopedPath p(ctx, "Data");
    Data.LinkClips(resolver, ctx);
    if (ctx.ErrorCount() == before) controller_ = std::make_shared<const AnimatorController>(Data);
}

}  // namespace sw
