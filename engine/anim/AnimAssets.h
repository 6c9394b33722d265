#pragma once
// Authored animation assets: a clip, and an animator controller whose states play clips
// written inline or kept in clip assets of their own. Each is read through the field
// schema under "Data" and shared, once loaded, by every runtime that plays it.
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Asset.h"
#include "engine/core/TypeRegistry.h"

#include <memory>
#include <vector>

namespace sw {

class AnimationClipAsset : public Asset {
    SW_TYPE(AnimationClipAsset)
public:
    AnimationClip Data;  // the clip is named after the asset unless it says

    void Loaded(ReadContext& ctx) override;
    // The clip (null before Loaded); shared with every runtime that plays it.
    const std::shared_ptr<const AnimationClip>& Clip() const { return clip_; }
    // For clips built in code.
    void SetClip(std::shared_ptr<const AnimationClip> clip) { clip_ = std::move(clip); }

    static void Describe(Schema<AnimationClipAsset>& s) { s.Field("Data", &AnimationClipAsset::Data).Required(); }

private:
    std::shared_ptr<const AnimationClip> clip_;
};

class AnimatorControllerAsset : public Asset {
    SW_TYPE(AnimatorControllerAsset)
public:
    AnimatorController Data;
    // Clip assets the states may name, by asset path ("anims/walk.json") or asset name
    // ("walk"). The loader resolves them before Loaded runs.
    std::vector<Ref<AnimationClipAsset>> Clips;

    // Gives the states the clips they name from Clips; an unknown name is reported.
    void Loaded(ReadContext& ctx) override;
    // The controller (null before Loaded); shared by every animator using it.
    const std::shared_ptr<const AnimatorController>& Controller() const { return controller_; }

    static void Describe(Schema<AnimatorControllerAsset>& s) {
        s.Field("Data", &AnimatorControllerAsset::Data).Required().Field("Clips", &AnimatorControllerAsset::Clips);
    }

private:
    std::shared_ptr<const AnimatorController> controller_;
};

}  // namespace sw
