#include "engine/render/WorldText.h"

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
