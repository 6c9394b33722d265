#pragma once
// A sprite for UI images: a texture (a PNG under the content folder or an image recipe,
// see TextureAsset) that is clamped at its edges. "sliceBorder" [left, bottom, right, top]
// in sprite pixels makes images stretch it as a nine-slice: corners keep their size.
#include <glm/glm.hpp>

#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderAssets.h"

namespace sw {

class SpriteAsset : public TextureAsset {
    SW_TYPE(SpriteAsset)
public:
    SpriteAsset() { repeat = false; }
    glm::vec4 sliceBorder{0.0f};

    bool sliced() const { return sliceBorder != glm::vec4(0.0f); }

    static void CheckSlices(const SpriteAsset& s, ReadContext& ctx);
    static void Describe(Schema<SpriteAsset>& s) {
        s.Base<TextureAsset>().Field("sliceBorder", &SpriteAsset::sliceBorder).Validate(&SpriteAsset::CheckSlices);
    }
};

}  // namespace sw
