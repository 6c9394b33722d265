#pragma once
// The camera rig: follows its target at a fixed offset with critically damped smoothing,
// in physics steps. Only the rig's position changes; the view angle stays as authored.
#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "game/core/GameTypes.h"

class CameraController : public sw::Behaviour {
    SW_TYPE(CameraController)
public:
    static sw::Ref<CameraController> Instance;
    static sw::Ref<sw::Transform> Cam;
    float FollowSpeed = 0.3f;
    sw::Ref<sw::Transform> Target;
    Vec3 StartOffset{0.0f};
    Vec3 Velocity{0.0f};

    void SetTarget(sw::Transform* target, bool CalculateOffset);
    // Follows `target` from now on, the rig already in place: a cut, not a glide.
    void JumpTo(sw::Transform* target);
    void Awake() override;
    void FixedUpdate() override;

    static void ResetStatics() {
        Instance.Reset();
        Cam.Reset();
    }
    static void Describe(sw::Schema<CameraController>& s) {
        s.Field("FollowSpeed", &CameraController::FollowSpeed);
    }
};
