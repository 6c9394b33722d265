/*
 * Writes a light's forward direction, intensity-scaled colour and unscaled ambient colour into a
 * frame view, and keeps the render system's light list in step with enabling and disabling.
 */
#include "engine/render/Light.h"

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace sw {

SW_DEFINE_TYPE(Light)

void Light::Fill(FrameView& view) const {
    view.lightDirection = transform().forward();
    view.lightColour = glm::vec3(color) * intensity;
    view.ambientColour = glm::vec3(ambientColor);
}

void Light::OnEnable() {
    if (RenderSystem* rs = world().Service<RenderSystem>()) rs->lights.Add(*this);
}

void Light::OnDisable() {
    if (RenderSystem* rs = world().Service<RenderSystem>()) rs->lights.Remove(*this);
}

}  // namespace sw
