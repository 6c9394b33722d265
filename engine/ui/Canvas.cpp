/*
 * Fits an overlay canvas to the screen by deriving a scale from the screen size, then writing the
 * Transform from both. No result is kept here, so UpdateTransform must run again after the screen
 * or a scaling field changes. Enabling and disabling only add the canvas to the UI service or take
 * it out, and do nothing when that service is absent.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace sw {

SW_DEFINE_TYPE(Canvas)

glm::vec2 UiScreenSize(const World& world) {
    if (const auto* in = world.Service<InputState>()) return {float(in->ScreenWidth()), float(in->ScreenHeight())};
    if (const auto* rs = world.Service<RenderSystem>()) return {float(rs->viewportWidth()), float(rs->viewportHeight())};
    return {1080.0f, 1920.0f};
}

glm::vec2 Canvas::ScreenSize() const {
    if (const auto* in = input_.Get(world())) return {float(in->ScreenWidth()), float(in->ScreenHeight())};
    if (const auto* rs = render_.Get(world())) return {float(rs->viewportWidth()), float(rs->viewportHeight())};
    return {1080.0f, 1920.0f};
}

float Canvas::ScaleFactor() const {
    if (renderMode != CanvasRenderMode::ScreenSpaceOverlay) return 1.0f;
    const glm::vec2 screen = ScreenSize();
    // A zero side would make the divisions and logarithms below infinite or undefined, and Size
    // divides by this result.
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f)
        return 1.0f;
    if (screenMatchMode == CanvasScaleMode::ShorterSide)
        return std::min(screen.x, screen.y) / std::min(referenceResolution.x, referenceResolution.y);
    const float m = glm::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    const float logW = std::log2(screen.x / referenceResolution.x);
    const float logH = std::log2(screen.y / referenceResolution.y);
    // With a 2160x1920 screen, a 1080x1920 reference and m = 0.5, logW is 1 and logH is 0, giving
    // 2^0.5, about 1.41.
    return std::exp2(logW + (logH - logW) * m);
}

glm::vec2 Canvas::Size() const { return ScreenSize() / ScaleFactor(); }

void Canvas::UpdateTransform() {
    if (renderMode != CanvasRenderMode::ScreenSpaceOverlay) return;
    const glm::vec2 screen = ScreenSize();
    glm::vec2 pivot(0.5f);
    // The rect extends around its pivot, so the Transform goes to that point of the screen: pivot
    // 0.5 on 1080x1920 gives (540, 960), which puts the lower left corner at pixel (0, 0).
    if (auto* rt = gameObject().GetComponent<RectTransform>()) pivot = rt->pivot();
    Transform& t = transform();
    const float s = ScaleFactor();
    // Set only what differs: setting moves every rect below, which then draws again.
    if (const glm::vec3 at(screen * pivot, 0.0f); t.position() != at) t.SetPosition(at);
    if (t.rotation() != glm::quat(1, 0, 0, 0)) t.SetRotation(glm::quat(1, 0, 0, 0));
    if (t.localScale() != glm::vec3(s)) t.SetLocalScale(glm::vec3(s));
}

Canvas* Canvas::RootOn(const GameObject& go) {
    Canvas* c = go.GetComponent<Canvas>();
    if (!c) return nullptr;
    // Checks every ancestor, since objects without a canvas may lie between two canvases.
    for (const Transform* p = go.transform().parent(); p; p = p->parent())
        if (p->gameObject().GetComponent<Canvas>()) return nullptr;
    return c;
}

void Canvas::Awake() { UpdateTransform(); }

void Canvas::OnEnable() {
    if (auto* ui = world().Service<UiSystem>()) ui->AddCanvas(*this);
}

void Canvas::OnDisable() {
    if (auto* ui = world().Service<UiSystem>()) ui->RemoveCanvas(*this);
}

}  // namespace sw
