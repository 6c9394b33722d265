#pragma once
// The world's physics service: owns a PhysicsWorld and mirrors the enabled colliders of
// the scene into it. Each physics step (after every FixedUpdate) it pushes the poses
// that changed (it visits only colliders just added and Transforms the world lists as
// moved, so resting colliders cost nothing), steps, and then tells the behaviours of both objects of every pair that
// started or stopped overlapping. Events are collected before any handler runs, so what
// handlers move applies from the next step; an enter whose collider a handler switched
// off meanwhile is dropped, as that pair no longer exists.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace sw {

class Body;
class Collider;
class SurfaceConstraint;

class PhysicsSystem final : public WorldSystem {
public:
    explicit PhysicsSystem(float cellSize = 2.0f) : physics_(cellSize) {}

    Phase phase() const override { return Phase::Physics; }
    void FixedStep(World& world) override;

    PhysicsWorld& physics() { return physics_; }
    const PhysicsWorld& physics() const { return physics_; }

    // Colliders come and go with their enable/disable hooks. An added collider joins the
    // physics world at the next step (or PushPose), with its shape fields as they are
    // then, so code that adds a component and then sets its fields gets what it set.
    // Remove leaves the pairs of the collider silently; adding again while overlapping
    // enters at the next step.
    void Add(Collider& collider);
    void Remove(Collider& collider);
    // Enabled collider components, including those waiting for their first step.
    size_t ColliderCount() const { return entries_.size(); }
    // Colliders whose pose the last step looked at: those just added and those whose
    // Transform moved (tests and benchmarks; resting ones are never looked at).
    size_t VisitedLastStep() const { return visited_; }

    // Brings one collider (its pose, its body) up to date now, for moves between steps.
    void PushPose(Collider& collider);

    // The ground character bodies stay on; null (the default) leaves them free. The
    // installer keeps it alive while it is set and clears it before it goes.
    void SetSurface(SurfaceConstraint* surface) { surface_ = surface; }
    SurfaceConstraint* surface() const { return surface_; }

    BodyId CreateBody() { return physics_.CreateBody(); }
    void DestroyBody(BodyId id) { physics_.DestroyBody(id); }

private:
    struct Entry {
        Ref<Collider> collider;
        Pose pose;
        uint32_t stamp = 0;  // the transform's world stamp when the pose was last pushed
        bool created = false;
        bool broken = false;  // its shape was refused; waits to be enabled again
    };

    void Create(Entry& entry, Collider& collider);
    // Pushes the pose when it changed; a moved collider may have changed body too.
    void Sync(Entry& entry, Collider& collider);
    BodyId BodyFor(Collider& collider);
    void Dispatch(World& world, const TriggerEvent& event);
    void Tell(World& world, Collider& target, Collider& other, bool enter);

    PhysicsWorld physics_;
    SurfaceConstraint* surface_ = nullptr;
    std::vector<Entry> entries_;
    std::vector<Ref<Collider>> added_;  // waiting for their first step
    std::vector<ObjectId> moved_;       // this step's moved Transforms
    std::optional<MoveList> moves_;     // the world's list of moves for physics, taken on first use
    MoveList Moves(World& world) {
        if (!moves_) moves_ = world.SubscribeMoves();
        return *moves_;
    }
    size_t visited_ = 0;
    std::vector<TriggerEvent> events_;       // this step's events, kept while handlers run
    std::vector<Ref<Behaviour>> listeners_;  // the behaviours of one object, as of the call
};

// Adds the physics service to a world (calling it again does nothing) and returns it.
PhysicsSystem& InstallPhysics(World& world);

}  // namespace sw
