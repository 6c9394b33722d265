/*
 * Moves the camera rig after a target in physics steps and publishes the camera's transform for
 * other code. SetTarget and JumpTo choose what FixedUpdate chases. They share StartOffset, which
 * stays zero until a SetTarget call with CalculateOffset measures it from where the rig stands.
 */
#include "game/camera/CameraController.h"

#include "engine/core/StaticState.h"

#include <algorithm>

#include "engine/core/World.h"

SW_DEFINE_TYPE(CameraController)

sw::Ref<CameraController> CameraController::Instance;
sw::Ref<sw::Transform> CameraController::Cam;
SW_STATIC_STATE(CameraController, &CameraController::ResetStatics, [] {
    return std::string(CameraController::Instance ? "Instance set" : "Instance none") + (CameraController::Cam ? ", Cam set" : ", Cam none");
});

namespace {
// The first object at or below `t` that carries a camera component.
sw::Transform* FindCamera(sw::Transform& t, const sw::TypeInfo* cameraType) {
    if (cameraType && t.gameObject().FindComponent(*cameraType)) return &t;
    for (sw::Transform* c : t.children())
        if (sw::Transform* found = FindCamera(*c, cameraType)) return found;
    return nullptr;
}
}  // namespace

void CameraController::Awake() {
    Instance = this;
    const sw::TypeInfo* cameraType = sw::TypeRegistry::Instance().Find("Camera");
    Cam = FindCamera(transform(), cameraType);
}


void CameraController::SetTarget(sw::Transform* target, bool CalculateOffset) {
    Target = target;
    if (CalculateOffset && target) StartOffset = transform().position() - target->position();
}

void CameraController::JumpTo(sw::Transform* target) {
    SetTarget(target, false);
    if (!target) return;
    transform().SetPosition(target->position() + StartOffset);
    // Speed left from the previous chase would carry the rig off its new place.
    Velocity = Vec3(0.0f);
}

void CameraController::FixedUpdate() {
    sw::Transform* target = Target.Get();
    if (!target) return;
    const float dt = world().clock().fixedDeltaTime;
    const Vec3 goal = target->position() + StartOffset;
    const Vec3 position = transform().position();
    // A smoothing time, so a larger FollowSpeed follows more slowly; the floor avoids dividing by
    // zero. At 0.3 with a 0.02 s step, x is 0.133 and e 0.875, so a rig at rest 1 m away moves
    // about 8 mm first.
    const float omega = 2.0f / std::max(FollowSpeed, 0.0001f);
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const Vec3 c = position - goal;
    const Vec3 t = (Velocity + omega * c) * dt;
    Velocity = (Velocity - omega * t) * e;
    Vec3 next = goal + (c + t) * e;
    // Positive once the step has passed the goal: the rig then stops on it instead of swinging
    // back.
    if (glm::dot(goal - position, next - goal) > 0.0f) {
        next = goal;
        Velocity = (next - goal) / dt;
    }
    transform().SetPosition(next);
}
