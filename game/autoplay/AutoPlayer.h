#pragma once
// Plays the game with one finger, as a person does: touches the screen, drags towards
// where it wants to walk, and lifts the finger to hand items over. It decides from what
// the scene shows (NextGoal) and acts only through the input state, so everything it
// does goes through the same path as a real touch. Decisions are taken on the game
// clock, so the same save and arguments always play the same game.
#include <string>
#include <vector>

#include "game/autoplay/NextGoal.h"

namespace sw {
class InputState;
class World;
}  // namespace sw

class AutoPlayer {
public:
    // How it plays. Fast wastes no step. Person takes a person's reaction time before it
    // acts on each new decision, lifts the finger a little late at a hand-over and walks
    // in gentle curves instead of straight lines; its "chance" comes from a fixed seed and
    // the game clock, so it too plays the same game every time.
    enum class Pace { Fast, Person };
    explicit AutoPlayer(Pace pace = Pace::Fast) : pace_(pace) {}
    // "fast" or "person"; anything else is fast.
    static Pace PaceNamed(const std::string& name) { return name == "person" ? Pace::Person : Pace::Fast; }

    // Called once per frame before the world steps.
    void Step(sw::World& world);

    // Game seconds the player could move but had nothing to do: the level's waits.
    double IdleSeconds() const { return idle_; }

    static constexpr float kDecideEvery = 0.25f;  // game seconds between fresh looks
    static constexpr float kArrive = 0.35f;       // metres: the least a frame's stride counts as
    static constexpr float kCornerReach = 0.8f;   // metres from a path corner counts as passed
    static constexpr double kStuckAfter = 2.0;    // game seconds without getting nearer
    static constexpr float kTryFrom = 3.0f;       // metres from a place to try a hand-over anyway
    static constexpr double kAvoidFor = 8.0;      // game seconds a given-up goal is passed over
    static constexpr int kMissesBeforeGivingUp = 3;
    static constexpr float kSwitchCloser = 0.6f;  // a new item to pick must be this much nearer
    // The person pace, in game seconds: the reaction before acting on a new decision and
    // how late the finger lifts once inside a place; and the walk's sway (radians).
    static constexpr double kReactMin = 0.4, kReactMax = 0.65;
    static constexpr double kLateLiftMin = 0.05, kLateLiftMax = 0.15;
    static constexpr float kSway = 0.2f;

private:
    void Decide(sw::World& world);
    void StandStill(sw::InputState& input, double now);
    void GiveUp(sw::InputState& input, double now);
    void WalkTowards(sw::World& world, sw::InputState& input, Vec3 target);
    void Press(sw::InputState& input, glm::vec2 screenOffset);
    void Lift(sw::InputState& input);
    glm::vec2 Anchor(const sw::InputState& input) const;
    // The drag on screen that walks the player along `world` (x, z), given the camera.
    glm::vec2 ScreenDirection(sw::World& world, glm::vec2 worldDir) const;

    // A number in [lo, hi) from the fixed-seed sequence (person pace).
    double Draw(double lo, double hi);

    Pace pace_ = Pace::Fast;
    uint32_t seed_ = 0x2545F491u;
    double actAt_ = 0.0;     // person: acts on its current decision from then on
    double liftAt_ = -1.0;   // person: inside the place, lifts then (negative: not yet inside)
    float swayPhase_ = 0.0f;
    NextGoal next_;
    Goal goal_;
    bool hasGoal_ = false;
    bool down_ = false;
    double nextDecision_ = 0.0;
    std::vector<Vec3> corners_;
    size_t corner_ = 0;
    float stride_ = kArrive;
    bool standing_ = false;  // lifted inside a place for a hand-over
    int32_t pileAtLift_ = 0;
    double liftedAt_ = 0.0;
    int misses_ = 0;
    float bestDistance_ = 0.0f;
    double lastProgress_ = 0.0;
    sw::Ref<sw::GameObject> avoid_;
    double avoidUntil_ = 0.0;
    double idle_ = 0.0;
};
