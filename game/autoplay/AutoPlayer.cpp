#include "game/autoplay/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/nav/NavSystem.h"
#include "game/input/InputManager.h"
#include "game/input/JoyPad.h"
#include "game/items/PlayerController.h"

namespace {
constexpr int64_t kFinger = 1;
constexpr float kDragPixels = 0.11f;  // drag length, as a fraction of the screen width
constexpr float kInsideRing = 0.9f;   // the most of the pad's handle range a drag goes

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
    // Screen up is y down in the top-left pixels the input state takes. The fast finger
    // stays inside the pad's ring: dragged past it, the pad follows the finger, and a later
    // drag from the anchor walks the way from where the pad went, not the way wanted; held,
    // such a heading can push the player into a corner for good. A person's thumb goes past
    // the ring as a real one does, and its sway keeps it from holding one heading.
    float reach = kDragPixels * static_cast<float>(input.ScreenWidth());
    if (InputManager* manager = InputManager::Instance.Get(); manager && pace_ == Pace::Fast)
        if (const JoyPad* pad = manager->Pad.Get(); pad && pad->HandleRange > 0.0f)
            reach = std::min(reach, kInsideRing * pad->HandleRange);
    input.InjectTouch(kFinger, sw::TouchPhase::Moved, anchor + glm::vec2(screenOffset.x, -screenOffset.y) * reach);
}

void AutoPlayer::Lift(sw::InputState& input) {
    if (!down_) return;
    const sw::Touch* t = input.FindTouch(kFinger);
    input.InjectTouch(kFinger, sw::TouchPhase::Ended, t ? t->position : Anchor(input));
    down_ = false;
}

void AutoPlayer::Decide(sw::World& world) {
    const double now = world.clock().time;
    Goal next;
    hasGoal_ = next_.Choose(world, next, now < avoidUntil_ ? avoid_ : sw::Ref<sw::GameObject>{});
    if (!hasGoal_) return;
    // Items on the way to another are picked up by walking over them anyway; turning to
    // one only slightly nearer would send the walk back and forth between shelves.
    const Vec3 at = PlayerController::Instance->transform().position();
    if (next.action == Goal::Action::Pick && goal_.action == Goal::Action::Pick && next.target != goal_.target &&
        NextGoal::StillWanted(goal_) && FlatDistance(at, next.position) > kSwitchCloser * FlatDistance(at, goal_.position))
        return;
    const bool same = next.target == goal_.target;
    goal_ = next;
    if (same) return;
    if (pace_ == Pace::Person) {
        actAt_ = now + Draw(kReactMin, kReactMax);
        liftAt_ = -1.0;
        swayPhase_ = static_cast<float>(Draw(0.0, 6.2831853));
    }
    bestDistance_ = std::numeric_limits<float>::infinity();
    lastProgress_ = now;
    misses_ = 0;
}

double AutoPlayer::Draw(double lo, double hi) {
    // xorshift32: small, fixed and the same on every machine.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return lo + (hi - lo) * (static_cast<double>(seed_) / 4294967296.0);
}

void AutoPlayer::StandStill(sw::InputState& input, double now) {
    Lift(input);  // lifting the finger starts the hand-over
    standing_ = true;
    pileAtLift_ = static_cast<int32_t>(PlayerController::Instance->ItemsOrder.size());
    liftedAt_ = now;
}

void AutoPlayer::GiveUp(sw::InputState& input, double now) {
    // Passed over for a while, so the next look chooses something else.
    avoid_ = goal_.target;
    avoidUntil_ = now + kAvoidFor;
    hasGoal_ = false;
    standing_ = false;
    Lift(input);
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
    while (corner_ + 1 < corners_.size() && FlatDistance(from, corners_[corner_]) < std::max(stride_, kCornerReach)) ++corner_;
    const Vec3 c = corners_[corner_];
    glm::vec2 d(c.x - from.x, c.z - from.z);
    if (glm::length(d) < 1e-4f) return;
    if (pace_ == Pace::Person) {
        // A thumb does not hold a heading: the walk sways a little either side of it,
        // less near the goal, where a person slows down to aim.
        const float near = std::clamp(FlatDistance(from, target) / 4.0f, 0.0f, 1.0f);
        const float a = kSway * near * std::sin(swayPhase_ + 1.7f * static_cast<float>(world.clock().time));
        const float ca = std::cos(a), sa = std::sin(a);
        d = glm::vec2(ca * d.x - sa * d.y, sa * d.x + ca * d.y);
    }
    Press(input, ScreenDirection(world, glm::normalize(d)));
}

void AutoPlayer::Step(sw::World& world) {
    auto* input = world.Service<sw::InputState>();
    PlayerController* player = PlayerController::Instance.Get();
    if (!input || !player || !player->CanMove) {
        if (input) Lift(*input);
        hasGoal_ = standing_ = false;
        return;
    }
    const double now = world.clock().time;
    // How far one frame walks: at a high --speed a frame covers more ground than the
    // distances below, and the finger must lift before the player passes the spot.
    stride_ = std::max(kArrive, 1.2f * player->MoveSpeed * world.clock().deltaTime);
    if (standing_ && hasGoal_ && goal_.action == Goal::Action::HandOver) {
        // Standing still inside the place: stay while it takes from the pile. A pile that
        // does not shrink a while after the lift means the finger lifted short of the
        // place (a fast clock walks far in one frame), or the place takes nothing now.
        const int32_t pile = static_cast<int32_t>(player->ItemsOrder.size());
        if (pile < pileAtLift_) {
            pileAtLift_ = pile;
            liftedAt_ = now;
            misses_ = 0;
        }
        const bool missed = now - liftedAt_ > std::max(1.0, 4.0 * world.clock().deltaTime);
        if (NextGoal::StillWanted(goal_) && !missed) return;
        standing_ = false;
        if (missed && ++misses_ >= kMissesBeforeGivingUp) return GiveUp(*input, now);
        nextDecision_ = now;
    }
    standing_ = false;
    // A hand-over under way is kept until the place takes nothing more of the pile, so
    // items appearing on the way do not turn the walk back; a pick is looked at afresh.
    const bool committed = hasGoal_ && goal_.action == Goal::Action::HandOver && NextGoal::StillWanted(goal_);
    if (!hasGoal_ || !goal_.target || now >= nextDecision_) {
        if (!committed) Decide(world);
        nextDecision_ = now + kDecideEvery;
        corners_.clear();  // a fresh path at every look: items move, places open
    }
    if (!hasGoal_) {
        idle_ += world.clock().deltaTime;
        Lift(*input);
        return;
    }
    const float dist = FlatDistance(player->transform().position(), goal_.position);
    if (dist < bestDistance_ - 0.2f) {
        bestDistance_ = dist;
        lastProgress_ = now;
    }
    // A person looks before acting: until then the finger goes on doing what it did.
    if (pace_ == Pace::Person && now < actAt_) return;
    const bool handOver = goal_.action == Goal::Action::HandOver;
    if (handOver && dist < std::max(goal_.reach, stride_)) {
        if (pace_ == Pace::Person && down_) {
            // The finger comes up a moment after the elf is inside: it walks on meanwhile.
            if (liftAt_ < 0.0) liftAt_ = now + Draw(kLateLiftMin, kLateLiftMax);
            if (now < liftAt_) return;
        }
        liftAt_ = -1.0;
        return StandStill(*input, now);
    }
    if (now - lastProgress_ > kStuckAfter) {
        // No nearer for a while: something stands in the way. Close to a place, try
        // handing over from here; else pass the goal over.
        lastProgress_ = now;
        if (handOver && dist < kTryFrom) return StandStill(*input, now);
        return GiveUp(*input, now);
    }
    WalkTowards(world, *input, goal_.position);
}
