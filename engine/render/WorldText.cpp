#include "engine/render/WorldText.h"

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace sw {

SW_DEFINE_TYPE(WorldText)

void WorldText::OnEnable() {
    if (RenderSystem* rs = world().Service<RenderSystem>()) rs->worldTexts.Add(*this);
}

void WorldText::OnDisable() {
    if (RenderSystem* rs = world().Service<RenderSystem>()) rs->worldTexts.Remove(*this);
}

void WorldText::Submit(Renderer& renderer) const {
    if (text.empty() || color.a <= 0.0f) return;
    const Transform& t = transform();
    const float scaled = size * t.lossyScale().y;
    if (billboard) {
        renderer.DrawWorldText(text, t.position(), scaled, color);
        return;
    }
    // The renderer lays text along the rotation's +X, which a camera looking along our
    // forward shows on its right.
    renderer.DrawWorldText(text, t.position(), t.rotation(), scaled, color);
}

}  // namespace sw
