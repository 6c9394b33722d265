#include "game/autoplay/AutoPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/nav/NavSystem.h"
#include "game/items/PlayerController.h"

namespace {
constexpr int64_t kFinger = 1;
constexpr float kDragPixels = 0.11f;  // drag length, as a fraction of the screen width

float FlatDistance(Vec3 a, Vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }
}  // namespace

glm::vec2 AutoPlayer::Anchor(const sw::InputState& input) const {
    // Low in the middle of the screen, where a thumb rests and no button sits.
    return {0.5f * static_cast<float>(input.ScreenWidth()), 0.78f * static_cast<float>(input.ScreenHeight())};
}

glm::vec2 AutoPlayer::ScreenDirection(sw::World& world, glm::vec2 worldDir) const {
    // The player walks along the camera's rotation of the drag (screen right, screen up),
    // flattened onto the ground; solve for the drag whose walk is `worldDir`.
    glm::quat rot(1, 0, 0, 0);
    if (PlayerController* p = PlayerController::Instance.Get(); p && p->camTransfrom) rot = p->camTransfrom->rotation();
    (void)world;
    const glm::vec3 r = rot * glm::vec3(1, 0, 0), u = rot * glm::vec3(0, 0, 1);
    const glm::vec2 a(r.x, r.z), b(u.x, u.z);
    const float det = a.x * b.y - b.x * a.y;
    if (std::abs(det) < 1e-5f) return worldDir;
    glm::vec2 s{(worldDir.x * b.y - b.x * worldDir.y) / det, (a.x * worldDir.y - worldDir.x * a.y) / det};
    const float len = glm::length(s);
    return len > 1e-6f ? s / len : glm::vec2(0.0f);
}

void AutoPlayer::Press(sw::InputState& input, glm::vec2 screenOffset) {
    const glm::vec2 anchor = Anchor(input);
    if (!down_) {
        input.InjectTouch(kFinger, sw::TouchPhase::Began, anchor);
        down_ = true;
        return;
    }
    // Screen up is y down in the top-left pixels the input state takes.
    const float reach = kDragPixels * static_cast<float>(input.ScreenWidth());
    input.InjectTouch(kFinger, sw::TouchPhase::Moved, anchor + glm::vec2(screenOffset.x, -screenOffset.y) * reach);
}

void AutoPlayer::Lift(sw::InputState& input) {
    if (!down_) return;
    const sw::Touch* t = input.FindTouch(kFinger);
    input.InjectTouch(kFinger, sw::TouchPhase::Ended, t ? t->position : Anchor(input));
    down_ = false;
}

void AutoPlayer::Decide(sw::World& world) {
    Goal next;
    hasGoal_ = next_.Choose(world, next);
    if (!hasGoal_) return;
    const bool same = next.target == goal_.target;
    goal_ = next;
    if (same) return;
    corners_.clear();
    corner_ = 0;
}

void AutoPlayer::WalkTowards(sw::World& world, sw::InputState& input, Vec3 target) {
    PlayerController* player = PlayerController::Instance.Get();
    const Vec3 from = player->transform().position();
    if (corners_.empty() || corner_ >= corners_.size()) {
        corners_.clear();
        corner_ = 0;
        sw::NavMesh* mesh = world.Service<sw::NavSystem>() ? world.Service<sw::NavSystem>()->Mesh() : nullptr;
        if (!mesh || !mesh->FindPath(from, target, corners_)) corners_ = {target};
    }
    while (corner_ + 1 < corners_.size() && FlatDistance(from, corners_[corner_]) < stride_) ++corner_;
    const Vec3 c = corners_[corner_];
    glm::vec2 d(c.x - from.x, c.z - from.z);
    if (glm::length(d) < 1e-4f) return;
    Press(input, ScreenDirection(world, glm::normalize(d)));
}

void AutoPlayer::Step(sw::World& world) {
    auto* input = world.Service<sw::InputState>();
    PlayerController* player = PlayerController::Instance.Get();
    if (!input || !player || !player->CanMove) {
        if (input) Lift(*input);
        hasGoal_ = false;
        return;
    }
    const double now = world.clock().time;
    // How far one frame walks: at a high --speed a frame covers more ground than the
    // distances below, and the finger must lift before the player passes the spot.
    stride_ = std::max(kArrive, 1.2f * player->MoveSpeed * world.clock().deltaTime);
    const bool handingOver = hasGoal_ && goal_.action == Goal::Action::HandOver && !down_ &&
                             FlatDistance(player->transform().position(), goal_.position) < std::max(goal_.reach, stride_) + 0.5f;
    if (handingOver) {
        // Standing still inside the place: stay until it takes nothing more of the pile.
        // If the pile has not shrunk a while after the lift, the finger lifted short of
        // the place (a fast clock walks far in one frame): walk in again.
        const int32_t pile = static_cast<int32_t>(player->ItemsOrder.size());
        if (pile < pileAtLift_) {
            pileAtLift_ = pile;
            liftedAt_ = now;
        }
        const bool missed = now - liftedAt_ > std::max(1.0, 4.0 * world.clock().deltaTime);
        if (NextGoal::StillWanted(goal_) && !missed) return;
        if (missed) stride_ = kArrive;
        nextDecision_ = now;
    }
    if (!hasGoal_ || now >= nextDecision_ || !goal_.target) {
        Decide(world);
        nextDecision_ = now + kDecideEvery;
        // Fresh paths at every look: items move, places open.
        corners_.clear();
    }
    if (!hasGoal_) {
        Lift(*input);
        return;
    }
    const Vec3 from = player->transform().position();
    if (goal_.action == Goal::Action::HandOver && FlatDistance(from, goal_.position) < std::max(goal_.reach, stride_)) {
        if (down_) {
            Lift(*input);  // lifting the finger starts the hand-over
            pileAtLift_ = static_cast<int32_t>(player->ItemsOrder.size());
            liftedAt_ = now;
        }
        return;
    }
    WalkTowards(world, *input, goal_.position);
}
