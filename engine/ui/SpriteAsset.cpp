/*
 * Defines the sprite asset's type and the content check that reports a slice border with any
 * negative side.
 */
#include "engine/ui/SpriteAsset.h"

namespace sw {

SW_DEFINE_TYPE(SpriteAsset)

void SpriteAsset::CheckSlices(const SpriteAsset& s, ReadContext& ctx) {
    if (!glm::any(glm::lessThan(s.sliceBorder, glm::vec4(0.0f)))) return;
    ScopedPath p(ctx, "sliceBorder");
    ctx.Error("expected borders of 0 or more pixels, found a negative one");
}

}  // namespace sw
