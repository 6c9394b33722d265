#pragma once
// The floating on-screen joystick: the pad jumps under the finger, the handle follows it
// inside the rim, and in follow mode the pad is pulled along past the rim. Positions are
// screen pixels (the overlay's world space).
#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameTypes.h"

class JoyPad : public sw::Behaviour {
    SW_TYPE(JoyPad)
public:
    sw::Ref<sw::RectTransform> RectT;
    sw::Ref<sw::RectTransform> Handle;
    sw::Ref<sw::RectTransform> Glow;
    float HandleRange = 0.0f;
    float HandleFollowSpeed = 35.0f;
    bool Follow = true;

    void SetPosition(Vec3 position);
    void SetHandlePosition(Vec3 position);
    void Reset();
    void SetFollow() { Follow = !Follow; }
    static Vec3 ConstSpeedInterpolation(Vec3 P1, Vec3 P2, float Speed);
    void SetGlowDirection(Vec3 Direction);

    void Awake() override;

    static void Describe(sw::Schema<JoyPad>& s) {
        s.Field("Handle", &JoyPad::Handle)
            .Field("Glow", &JoyPad::Glow)
            .Field("HandleRange", &JoyPad::HandleRange)
            .Field("HandleFollowSpeed", &JoyPad::HandleFollowSpeed)
            .Field("Follow", &JoyPad::Follow)
            .Op("SetFollow", &JoyPad::SetFollow);
    }
};
