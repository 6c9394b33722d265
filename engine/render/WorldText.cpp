#include "engine/render/WorldText.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

namespace sw {

SW_DEFINE_TYPE(WorldText)

void WorldText::OnEnable() {
    if (RenderSystem* rs = world().Service<RenderSystem>()) rs->worldTexts.Add(*this);
}

void WorldText::OnDisable() {
    if (RenderSystem* rs = world().Service<RenderSystem>()) rs->worldTexts.Remove(*this);
}

glm::vec2 WorldText::HalfExtent() const {
    if (laidText_ == text && !glyphs_.empty()) {
        glm::vec2 half{0.0f};
        for (const GlyphQuad& g : glyphs_)
            half = glm::max(half, glm::vec2(std::max(std::abs(g.x0), std::abs(g.x1)), std::max(std::abs(g.y0), std::abs(g.y1))));
        return half;
    }
    // DejaVu Sans capitals are about 0.7 em wide and 0.75 em tall.
    const float scaled = size * transform().lossyScale().y;
    return {0.35f * scaled * static_cast<float>(text.size()), 0.4f * scaled};
}

void WorldText::Submit(Renderer& renderer) {
    if (text.empty() || color.a <= 0.0f) return;
    const Transform& t = transform();
    const float scaled = size * t.lossyScale().y;
    if (scaled != laidSize_ || text != laidText_) {
        glyphs_.clear();
        renderer.LayoutWorldText(text, scaled, glyphs_);
        laidText_ = text;
        laidSize_ = scaled;
    }
    // The renderer lays text along the rotation's +X, which a camera looking along our
    // forward shows on its right.
    renderer.DrawWorldGlyphs(glyphs_, t.position(), billboard ? glm::quat(1, 0, 0, 0) : t.rotation(), billboard, color);
}

}  // namespace sw
