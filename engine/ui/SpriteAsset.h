#pragma once
// A sprite for UI images: a PNG under the content folder ("file") or an image drawn in
// code ("procedural": {"kind": "rounded_box", "size": [w, h], "radius": r, "border": b},
// kinds rounded_box, circle, ring (with "thickness"), soft_disc and the icons gift, coin,
// star, arrow, check, plus, lock, gear, speaker, speaker_off, vibrate, vibrate_off; an optional "color"
// [r, g, b(, a)] tints it). "sliceBorder" [left, bottom, right, top] in sprite
// pixels makes images stretch it as a nine-slice: corners keep their size.
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderTypes.h"

namespace sw {

class SpriteAsset : public Asset {
    SW_TYPE(SpriteAsset)
public:
    std::string file;
    nlohmann::json procedural;
    glm::vec4 sliceBorder{0.0f};

    // Checks the description and draws a procedural sprite; throws GameError when it is
    // unusable.
    void Loaded() override;
    bool sliced() const { return sliceBorder != glm::vec4(0.0f); }
    // Pixels of a procedural sprite (empty for a file sprite until the UI loads it).
    const Image& pixels() const { return pixels_; }
    // Size in pixels, once known (procedural at load, file sprites once loaded).
    glm::ivec2 size() const { return size_; }
    void SetSize(glm::ivec2 s) { size_ = s; }

    static void Describe(Schema<SpriteAsset>& s) {
        s.Field("file", &SpriteAsset::file)
            .Field("procedural", &SpriteAsset::procedural)
            .Field("sliceBorder", &SpriteAsset::sliceBorder);
    }

private:
    Image pixels_;
    glm::ivec2 size_{0};
};

// Draws the image a "procedural" description names; throws GameError when it cannot.
Image MakeProceduralSprite(const nlohmann::json& description);

}  // namespace sw
