#pragma once
// The physics service: colliders and bodies behind generation-checked ids, trigger
// enter/exit found by a broadphase once per step, overlap queries and character sliding.
// Scene components mirror their objects' poses in with SetPose and receive Events() after
// each Step. Step calls no outside code, so nothing can change the world while it runs.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/physics/GroundGrid.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Shapes.h"

namespace sw {

class PhysicsWorld {
public:
    // `cellSize`: side of a broadphase cell in metres; about the size of a typical trigger.
    explicit PhysicsWorld(float cellSize = 2.0f);

    // Throws std::invalid_argument for a negative or non-finite size, or a stale body id.
    // The collider starts at the origin with an identity pose; place it with SetPose.
    ColliderId CreateCollider(const ColliderDesc& desc);
    // Leaves its pairs silently (no exit event). Destroying a stale id does nothing, so
    // teardown order never matters.
    void DestroyCollider(ColliderId id);
    bool IsValid(ColliderId id) const;

    // The setters and getters below throw std::invalid_argument for a stale id.
    // Disabling leaves every pair silently; enabling again enters at the next Step.
    void SetEnabled(ColliderId id, bool enabled);
    bool IsEnabled(ColliderId id) const;
    // The world pose of the collider's object (see MakeWorldShape for how it applies).
    // Setting the pose it already has costs nothing and marks nothing.
    void SetPose(ColliderId id, glm::vec3 position, glm::quat rotation, glm::vec3 scale);
    // Moves the collider to another body (or to none). Pairs that no longer qualify are
    // left silently; the others carry on.
    void SetBody(ColliderId id, BodyId body);
    BodyId BodyOf(ColliderId id) const;
    const WorldShape& Shape(ColliderId id) const;

    // A body marks the colliders that move together (a character, a bot). Destroying it
    // turns its colliders into resting ones; pairs that no longer qualify are left silently.
    BodyId CreateBody();
    void DestroyBody(BodyId id);
    bool IsValid(BodyId id) const;

    // One physics step: finds the pairs overlapping now and compares them with the last
    // step's. A pair counts when at least one side is a trigger and at least one side
    // belongs to a body; colliders of the same body never pair. Only colliders changed since
    // the last step are tested again, so resting ones cost nothing.
    void Step();
    // This step's enter/exit events, ordered by pair (lower slot index, then higher). Valid
    // until the next Step; handlers may change the world while walking it.
    const std::vector<TriggerEvent>& Events() const { return events_; }
    // Pairs overlapping as of the last Step.
    size_t PairCount() const { return pairs_.size(); }

    // Makes the broadphase cells for the ground plane (x, z) of `bounds` (the level's
    // walkable ground), plus one cell all round for bodies reaching past its edge, so that
    // a body first reaching any of it allocates nothing. Ground outside still works, its
    // cells made when first reached. False when the ground is too large to make up front.
    bool ReserveGround(const Aabb& bounds);
    size_t GridCellCount() const { return grid_.CellCount(); }
    size_t GridBytes() const { return grid_.MemoryBytes(); }

    // Enabled colliders overlapping the sphere, in slot order. `out` is replaced.
    void OverlapSphere(glm::vec3 center, float radius, std::vector<ColliderId>& out,
                       const QueryFilter& filter = {}) const;

    // Moves the character collider `self` (sphere or capsule) from `from` (its object's
    // position) by `delta`, sliding along solid colliders (enabled, not triggers, not of its
    // own body) on the ground plane; y follows the delta. The motion is cut into sub-steps of
    // at most half the radius (64 at most, so only a jump of more than 32 radii can skip a
    // thin wall). After each sub-step
    // `constrain`, when given, maps the position onto the walkable area (the navmesh); it
    // has the last word. Returns the new object position; the caller sets the pose.
    // Throws std::invalid_argument for a stale id or a box collider.
    glm::vec3 MoveCharacter(ColliderId self, glm::vec3 from, glm::vec3 delta,
                            const std::function<glm::vec3(glm::vec3)>& constrain = {}) const;

private:
    static constexpr uint32_t kNone = ~0u;

    enum class Dirty : uint8_t { Clean, Pending, Tested };

    // Everything about a collider except what the broadphase reads per candidate.
    struct Collider {
        uint32_t generation = 1;
        bool alive = false;
        bool enabled = false;
        Dirty dirty = Dirty::Clean;
        uint32_t layers = 0;
        uint64_t userData = 0;
        ColliderDesc desc;
        Pose pose;
        GridSpan span;
    };

    // What every candidate of a query is checked with, packed apart so that a query walks
    // little memory.
    struct Proxy {
        Aabb bounds;
        uint32_t body = kNone;          // body slot
        mutable uint32_t stamp = 0;     // last query that visited it (dedupes grid cells)
        bool trigger = false;
    };

    struct Body {
        uint32_t generation = 1;
        bool alive = false;
        std::vector<uint32_t> colliders;
    };

    Collider& Get(ColliderId id);
    const Collider& Get(ColliderId id) const;
    uint32_t BodySlot(BodyId id) const;  // kNone for the null id; throws when stale
    ColliderId IdOf(uint32_t index) const { return {index, colliders_[index].generation}; }

    static bool Qualifies(const Proxy& a, const Proxy& b);
    void MarkDirty(uint32_t index);
    void RefreshShape(uint32_t index);
    void DropPairs(uint32_t index);
    void DropUnqualifiedPairs(uint32_t index);
    void DetachFromBody(uint32_t index);
    uint32_t NextStamp() const;

    static uint64_t PairKey(uint32_t a, uint32_t b) {
        return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
    }
    static uint32_t First(uint64_t key) { return uint32_t(key >> 32); }
    static uint32_t Second(uint64_t key) { return uint32_t(key); }

    GroundGrid grid_;
    // Three parallel arrays indexed by collider slot.
    std::vector<Collider> colliders_;
    std::vector<Proxy> proxies_;
    std::vector<WorldShape> shapes_;
    std::vector<uint32_t> freeColliders_;
    std::vector<Body> bodies_;
    std::vector<uint32_t> freeBodies_;

    std::vector<uint32_t> dirtyList_;
    std::vector<uint64_t> pairs_;  // sorted
    std::vector<TriggerEvent> events_;
    // Scratch reused by every step so steady play allocates nothing.
    std::vector<uint64_t> found_;
    std::vector<uint64_t> next_;
    mutable std::vector<uint32_t> candidates_;
    mutable uint32_t stamp_ = 0;
};

}  // namespace sw
