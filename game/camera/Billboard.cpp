/*
 * Lines an object up with the camera's view direction at start and, with UpdateRot set, keeps
 * pitching it as the two move.
 */
#include "game/camera/Billboard.h"

#include "engine/core/TypeRegistry.h"
#include "game/core/GameTypes.h"
#include "game/camera/CameraController.h"

SW_DEFINE_TYPE(Billboard)

void Billboard::Describe(sw::Schema<Billboard>& s) { s.Field("UpdateRot", &Billboard::UpdateRot); }

void Billboard::Start() {
    sw::Transform* cam = CameraController::Cam.Get();
    if (!cam) return;
    transform().SetForward(cam->forward());
    if (UpdateRot) CamTransform = cam;
}

void Billboard::Update() {
    if (!UpdateRot) return;
    sw::Transform* cam = CamTransform.Get();
    if (!cam) return;
    // With x zero the object never yaws: 10 below the camera and 10 further in z gives (0, -0.71,
    // 0.71).
    const Vec3 d(0.0f, transform().position().y - cam->position().y, transform().position().z - cam->position().z);
    if (glm::dot(d, d) > 0.0f) transform().SetForward(glm::normalize(d));
}
