/*
 * Keeps a round pad and its handle under a finger. A touch first calls for SetPosition, which
 * measures the rim and centres the handle, then SetHandlePosition once per frame with the finger's
 * place; Reset puts the authored layout back. Both moves in SetHandlePosition share one speed
 * limit, and the glow is turned from where the handle really is, not from where the finger is.
 */
#include "game/input/JoyPad.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

SW_DEFINE_TYPE(JoyPad)

void JoyPad::Awake() {
    RectT = gameObject().GetComponent<sw::RectTransform>();
    if (RectT) {
        restOffsetMin_ = RectT->offsetMin();
        restOffsetMax_ = RectT->offsetMax();
    }
    MeasureRange();
}

// Falls back to 1 for a zero or negative scale, because SetHandlePosition divides by this value.
float JoyPad::PixelsPerUnit() const {
    const float s = transform().lossyScale().x;
    return s > 0.0f ? s : 1.0f;
}

void JoyPad::MeasureRange() {
    const float padWidth = RectT ? RectT->rect().width : 0.0f;
    const float handleWidth = Handle ? Handle->rect().width : 0.0f;
    // The handle's centre may travel until its edge meets the rim: a pad 200 wide and a handle 80
    // wide at scale 2 give (100 - 40) * 2 = 120 pixels. This replaces any value HandleRange held
    // before.
    HandleRange = (padWidth * 0.5f - handleWidth * 0.5f) * PixelsPerUnit();
}

Vec3 JoyPad::ConstSpeedInterpolation(Vec3 P1, Vec3 P2, float Speed) {
    const Vec3 d = P2 - P1;
    const float len = glm::length(d);
    if (len <= 0.0f) return P1;
    // Speed is a distance for this one call, not a rate. The min stops the move on P2 instead of
    // past it.
    return P1 + d / len * std::min(Speed, len);
}

void JoyPad::SetPosition(Vec3 position) {
    // The screen may have turned or been resized since the last touch.
    MeasureRange();
    transform().SetPosition(position);
    if (Handle) Handle->transform().SetLocalPosition(Vec3(0.0f));
}

void JoyPad::SetHandlePosition(Vec3 position) {
    const Vec3 padPos = transform().position();
    const Vec3 offset = position - padPos;
    const float distance = glm::length(offset);
    // With a range of 120, a finger 150 pixels away puts the handle's target 120 out, while in
    // follow mode the pad's goal lies 30 towards the finger. Both come from the pad's place before
    // it moves.
    const Vec3 target = distance > HandleRange && distance > 0.0f ? offset / distance * HandleRange : offset;
    const float ppu = PixelsPerUnit();
    const float step = HandleFollowSpeed * ppu * world().clock().deltaTime;
    if (Follow && distance >= HandleRange && distance > 0.0f) {
        const Vec3 goal = padPos + offset / distance * (distance - HandleRange);
        transform().SetPosition(ConstSpeedInterpolation(padPos, goal, step));
    }
    if (Handle) {
        // The handle's local units are the pad's, so its pixel offset is scaled in and out.
        sw::Transform& h = Handle->transform();
        h.SetLocalPosition(ConstSpeedInterpolation(h.localPosition() * ppu, target, step) / ppu);
        SetGlowDirection(h.localPosition());
    }
}

void JoyPad::Reset() {
    if (RectT) {
        RectT->SetOffsetMin(restOffsetMin_);
        RectT->SetOffsetMax(restOffsetMax_);
    }
    SetGlowDirection(Vec3(0, 1, 0));
    if (Handle) Handle->transform().SetLocalPosition(Vec3(0.0f));
}

void JoyPad::SetGlowDirection(Vec3 Direction) {
    if (!Glow) return;
    const Vec3 up(Direction.x, Direction.y, 0.0f);
    // A centred handle has no direction, so the glow keeps its last one.
    if (glm::dot(up, up) > 0.0f) Glow->transform().SetUp(up);
}
