#pragma once
// Authored animation assets: a clip, and an animator controller whose states play clips
// written inline or kept in clip assets of their own. Each holds the animation service's
// JSON format in its "Data" field and parses it once, when loaded.
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Asset.h"
#include "engine/core/TypeRegistry.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

namespace sw {

class AnimationClipAsset : public Asset {
    SW_TYPE(AnimationClipAsset)
public:
    nlohmann::json Data;  // AnimationClip::FromJson format; the clip is named after the asset unless it says

    // Parses Data; throws GameError naming the asset path and the JSON path.
    void Loaded() override;
    // The parsed clip (null before Loaded); shared with every runtime that plays it.
    const std::shared_ptr<const AnimationClip>& Clip() const { return clip_; }
    // For clips built in code.
    void SetClip(std::shared_ptr<const AnimationClip> clip) { clip_ = std::move(clip); }

    static void Describe(Schema<AnimationClipAsset>& s) { s.Field("Data", &AnimationClipAsset::Data); }

private:
    std::shared_ptr<const AnimationClip> clip_;
};

class AnimatorControllerAsset : public Asset {
    SW_TYPE(AnimatorControllerAsset)
public:
    nlohmann::json Data;  // AnimatorController::FromJson format
    // Clip assets the states may name, by asset path ("anims/walk.json") or asset name
    // ("walk"). The loader resolves them before Loaded runs.
    std::vector<Ref<AnimationClipAsset>> Clips;

    // Parses Data; throws GameError naming the asset path and the JSON path.
    void Loaded() override;
    // The parsed controller (null before Loaded); shared by every animator using it.
    const std::shared_ptr<const AnimatorController>& Controller() const { return controller_; }
    // For controllers built in code.
    void SetController(std::shared_ptr<const AnimatorController> c) { controller_ = std::move(c); }

    static void Describe(Schema<AnimatorControllerAsset>& s) {
        s.Field("Data", &AnimatorControllerAsset::Data).Field("Clips", &AnimatorControllerAsset::Clips);
    }

private:
    std::shared_ptr<const AnimatorController> controller_;
};

}  // namespace sw
