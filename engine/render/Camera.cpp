/*
 * Turns a camera's transform and lens settings into a frame view, and takes world points to screen
 * pixels through the matrices of such a view. A camera is in the render service's list while
 * enabled.
 */
#include "engine/render/Camera.h"

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace sw {

SW_DEFINE_TYPE(Camera)

namespace {
// The renderer's camera looks down its local -Z; ours looks down +Z: half a turn about up.
const glm::quat kHalfTurn = glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0));
}  // namespace

Camera* Camera::main(World& world) {
    RenderSystem* rs = world.Service<RenderSystem>();
    return rs ? rs->mainCamera() : nullptr;
}

void Camera::Fill(FrameView& view) const {
    view.cameraPosition = transform().position();
    // The half turn points the renderer's -Z along our +Z but also sends its +X to our -X; mirrorX
    // is set along with it.
    view.cameraRotation = transform().rotation() * kHalfTurn;
    view.mirrorX = true;
    view.fieldOfViewDegrees = fieldOfView;
    view.nearPlane = nearClipPlane;
    view.farPlane = farClipPlane;
    view.clearColour = backgroundColor;
    view.fogDensity = fogDensity;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world, int viewportWidth, int viewportHeight) const {
    return ProjectionFor(viewportWidth, viewportHeight)(world);
}

Camera::ScreenProjection Camera::ProjectionFor(int viewportWidth, int viewportHeight) const {
    FrameView view;
    Fill(view);
    view.viewportWidth = viewportWidth;
    view.viewportHeight = viewportHeight;
    return {view.ViewMatrix(), view.ProjectionMatrix(), viewportWidth, viewportHeight};
}

glm::vec3 Camera::ScreenProjection::operator()(const glm::vec3& world) const {
    const glm::vec4 eye = view * glm::vec4(world, 1.0f);
    const glm::vec4 clip = projection * eye;
    // Dividing by zero is avoided here; the z of 0 reads as not in front.
    if (clip.w == 0.0f) return {0.0f, 0.0f, 0.0f};
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    // In a 540x960 viewport, ndc (0.5, 0.5) gives x = 0.75 * 540 = 405 and y = 0.25 * 960 = 240.
    return {(ndc.x * 0.5f + 0.5f) * float(width), (0.5f - ndc.y * 0.5f) * float(height), -eye.z};
}

void Camera::OnEnable() {
    if (RenderSystem* rs = world().Service<RenderSystem>()) rs->cameras.Add(*this);
}

void Camera::OnDisable() {
    if (RenderSystem* rs = world().Service<RenderSystem>()) rs->cameras.Remove(*this);
}

}  // namespace sw
