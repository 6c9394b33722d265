#include "engine/anim/AnimAssets.h"

namespace sw {

SW_DEFINE_TYPE(AnimationClipAsset)
SW_DEFINE_TYPE(AnimatorControllerAsset)

void AnimationClipAsset::Loaded() {
    if (Data.is_null()) throw GameError(path() + ": an animation clip needs its \"Data\"");
    try {
        auto clip = std::make_shared<AnimationClip>(AnimationClip::FromJsonAt(Data, "Data"));
        if (clip->name.empty()) clip->name = name();
        clip_ = std::move(clip);
    } catch (const std::exception& e) {
        throw GameError(path() + ": " + e.what());
    }
}

void AnimatorControllerAsset::Loaded() {
    if (Data.is_null()) throw GameError(path() + ": an animator controller needs its \"Data\"");
    const ClipResolver resolver = [this](const std::string& wanted) -> std::shared_ptr<const AnimationClip> {
        for (const Ref<AnimationClipAsset>& ref : Clips) {
            const AnimationClipAsset* clip = ref.Get();
            if (clip && (clip->path() == wanted || clip->name() == wanted)) return clip->Clip();
        }
        return nullptr;
    };
    try {
        controller_ = std::make_shared<AnimatorController>(AnimatorController::FromJson(Data, resolver));
    } catch (const std::exception& e) {
        // The controller's paths start at "Data", as the clip's do.
        std::string what = e.what();
        if (what.starts_with("(root)")) what.erase(0, 6);  // the root of the format is "Data"
        throw GameError(path() + ": Data" + (what.starts_with("[") || what.starts_with(":") ? "" : ".") + what);
    }
}

}  // namespace sw
