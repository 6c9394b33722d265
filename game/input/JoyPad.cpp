/*
 * Places the joystick's parts for the input code. SetPosition starts a gesture with the handle
 * centred, SetHandlePosition runs on each frame of a drag, and Reset ends it. The handle moves in
 * the pad's local space, limited by the range measured in Awake.
 */
#include "game/input/JoyPad.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

SW_DEFINE_TYPE(JoyPad)

void JoyPad::Awake() {
    RectT = gameObject().GetComponent<sw::RectTransform>();
    const float padWidth = RectT ? RectT->rect().width : 0.0f;
    const float handleWidth = Handle ? Handle->rect().width : 0.0f;
    // The handle's edge stops at the rim: a pad 200 wide and a handle 80 wide give 100 - 40 = 60.
    HandleRange = padWidth * 0.5f - handleWidth * 0.5f;
}

Vec3 JoyPad::ConstSpeedInterpolation(Vec3 P1, Vec3 P2, float Speed) {
    const Vec3 d = P2 - P1;
    const float len = glm::length(d);
    if (len <= 0.0f) return P1;
    // Capping the step at the remaining distance prevents overshooting P2.
    return P1 + d / len * std::min(Speed, len);
}

void JoyPad::SetPosition(Vec3 position) {
    transform().SetPosition(position);
    if (Handle) Handle->transform().SetLocalPosition(Vec3(0.0f));
}

void JoyPad::SetHandlePosition(Vec3 position) {
    const Vec3 padPos = transform().position();
    const Vec3 offset = position - padPos;
    const float distance = glm::length(offset);
    const Vec3 target = distance > HandleRange && distance > 0.0f ? offset / distance * HandleRange : offset;
    const float step = HandleFollowSpeed * world().clock().deltaTime;
    if (Follow && distance >= HandleRange && distance > 0.0f) {
        // The goal leaves the finger exactly on the rim: at distance 100 with range 60 the pad has
        // 40 to go.
        const Vec3 goal = padPos + offset / distance * (distance - HandleRange);
        transform().SetPosition(ConstSpeedInterpolation(padPos, goal, step));
    }
    if (Handle) {
        sw::Transform& h = Handle->transform();
        h.SetLocalPosition(ConstSpeedInterpolation(h.localPosition(), target, step));
        SetGlowDirection(h.localPosition());
    }
}

void JoyPad::Reset() {
    if (RectT) {
        RectT->SetOffsetMin({0.0f, 0.0f});
        RectT->SetOffsetMax({0.0f, 0.0f});
    }
    SetGlowDirection(Vec3(0, 1, 0));
    if (Handle) Handle->transform().SetLocalPosition(Vec3(0.0f));
}

void JoyPad::SetGlowDirection(Vec3 Direction) {
    if (!Glow) return;
    const Vec3 up(Direction.x, Direction.y, 0.0f);
    // A zero vector has no direction, so the glow keeps its last one.
    if (glm::dot(up, up) > 0.0f) Glow->transform().SetUp(up);
}
