#pragma once
// The floating on-screen joystick: the pad jumps under the finger, the handle follows it
// inside the rim, and in follow mode the pad is pulled along past the rim. Positions are
// screen pixels (the overlay's world space); the pad and its handle are drawn in the
// canvas's units, which the overlay scales to the screen, so ranges and speeds measured
// on them are scaled to pixels before they meet a finger.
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
    // Pixels.
    float HandleRange = 0.0f;
    // Canvas units per second: as many pixels per second on a 1080 px wide portrait
    // screen, so the knob keeps up with the finger alike on every screen.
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

private:
    // Screen pixels per unit of the pad's rectangle.
    float PixelsPerUnit() const;
    // HandleRange from the pad's and the handle's widths at the screen's current scale.
    void MeasureRange();
    // The authored rest place, offsets from the anchors: zero for a pad that rests on
    // its anchors' rectangle, its size for one anchored at a point (so that its size
    // does not follow the screen's width).
    glm::vec2 restOffsetMin_{0.0f};
    glm::vec2 restOffsetMax_{0.0f};
};
