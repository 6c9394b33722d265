/*
 * Turns the player's position and the goal chosen by NextGoal into the arrow's place, heading and
 * visibility. The goal is refreshed on a timer, while the player's position and stillness are
 * tracked on each late update, so the arrow keeps turning between looks. Each path ends in Show,
 * which records the state and touches the arrow object only when it differs.
 */
#include "game/autoplay/GuidanceMarker.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/autoplay/NextGoal.h"
#include "game/input/InputManager.h"
#include "game/items/PlayerController.h"

SW_DEFINE_TYPE(GuidanceMarker)

void GuidanceMarker::Start() { Show(false); }

void GuidanceMarker::Show(bool show) {
    showing_ = show;
    if (sw::GameObject* a = Arrow.Get(); a && a->activeSelf() != show) a->SetActive(show);
}

void GuidanceMarker::LateUpdate() {
    PlayerController* player = PlayerController::Instance.Get();
    if (!player) return Show(false);
    const double now = world().clock().time;
    if (now >= nextLook_) {
        nextLook_ = now + LookEvery;
        Goal g;
        hasGoal_ = next_.Choose(world(), g);
        goal_ = g.position;
    }
    const Vec3 at = player->transform().position();
    if (glm::length(at - lastPlayer_) > 0.01f) stillSince_ = now;
    lastPlayer_ = at;
    const InputManager* input = InputManager::Instance.Get();
    const bool fingerUp = !input || !input->Touched;
    const bool idle = now - stillSince_ >= IdleSeconds;
    glm::vec2 way(goal_.x - at.x, goal_.z - at.z);
    const float far = glm::length(way);
    if (!hasGoal_ || !player->CanMove || far < HideWithin || !(fingerUp || idle)) return Show(false);
    // The HideWithin test has already returned for a nearer goal, so a positive HideWithin keeps
    // this from dividing by zero.
    way /= far;
    transform().SetPosition(Vec3(at.x + way.x * Distance, 0.0f, at.z + way.y * Distance));
    // Yaw is measured from +z: a way of (1, 0) gives 90 degrees, which turns the arrow's forward
    // to +x.
    transform().SetRotation(glm::angleAxis(std::atan2(way.x, way.y), Vec3(0, 1, 0)));
    Show(true);
}
