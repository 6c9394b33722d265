/*
 * Keeps colliders and bodies in reusable slots, with a grid over the bounds of the enabled
 * colliders, and turns changes to them into overlap events. Setters rebuild the world shape and
 * the grid entry at once and put the slot on a dirty list; Step later consumes that list, retests
 * those slots and merges the result with the stored pairs. OverlapSphere and MoveCharacter read
 * the grid and shapes directly, so they see a new pose before the next Step. Queries share one
 * stamp counter and one candidate buffer, even though they are const, so two of them must not run
 * at the same time.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <glm/geometric.hpp>

namespace sw {
namespace {

constexpr int kMaxSubsteps = 64;
// Upper bound on push-out rounds per sub-step; the loop ends sooner once nothing blocks the mover.
constexpr int kResolveIterations = 4;
// Pushed a hair past contact so that rounding never leaves the mover touching.
constexpr float kSkin = 1e-4f;

bool IsFiniteNonNegative(float v) { return std::isfinite(v) && v >= 0.0f; }

// Zero sizes pass; NaN and infinity fail through isfinite. The pose is not checked here, nor by
// SetPose.
void Validate(const ColliderDesc& d) {
    const bool ok = std::isfinite(d.center.x) && std::isfinite(d.center.y) &&
                    std::isfinite(d.center.z) && IsFiniteNonNegative(d.size.x) &&
                    IsFiniteNonNegative(d.size.y) && IsFiniteNonNegative(d.size.z) &&
                    IsFiniteNonNegative(d.radius) && IsFiniteNonNegative(d.height);
    if (!ok) throw std::invalid_argument("collider needs finite, non-negative dimensions");
}

// Inclusive on each axis, so boxes that just touch pass. This is a cheap filter; ShapesOverlap
// makes the final decision.
bool BoundsOverlap(const Aabb& a, const Aabb& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y &&
           b.min.y <= a.max.y && a.min.z <= b.max.z && b.min.z <= a.max.z;
}

// Skips 0 on wrap-around, since generation 0 means a null id: 0xFFFFFFFF is followed by 1.
uint32_t NextGeneration(uint32_t g) { return g + 1 == 0 ? 1 : g + 1; }

}  // namespace

PhysicsWorld::PhysicsWorld(float cellSize) : grid_(cellSize) {}

bool PhysicsWorld::ReserveGround(const Aabb& bounds) {
    const glm::vec3 margin(grid_.CellSize(), 0.0f, grid_.CellSize());
    return grid_.Reserve({bounds.min - margin, bounds.max + margin});
}

// ---- colliders ----------------------------------------------------------------------

ColliderId PhysicsWorld::CreateCollider(const ColliderDesc& desc) {
    // Both checks that can throw for bad input run before a slot is taken, so a refused
    // description leaves the world unchanged.
    Validate(desc);
    const uint32_t bodySlot = BodySlot(desc.body);
    uint32_t index;
    if (!freeColliders_.empty()) {
        index = freeColliders_.back();
        freeColliders_.pop_back();
    } else {
        index = uint32_t(colliders_.size());
        // The three arrays grow together because one slot index addresses all of them.
        colliders_.emplace_back();
        proxies_.emplace_back();
        shapes_.emplace_back();
    }
    Collider& c = colliders_[index];
    c.alive = true;
    // Must be set before RefreshShape, which enters the collider into the grid only when it is
    // enabled. A reused slot keeps its generation, already bumped when the last owner was
    // destroyed.
    c.enabled = desc.enabled;
    c.dirty = Dirty::Clean;
    c.layers = desc.layers;
    c.userData = desc.userData;
    c.desc = desc;
    c.pose = Pose{};
    c.span = GridSpan{};
    // Resets the stamp to 0, a value NextStamp never returns, so a new collider cannot look
    // already visited.
    proxies_[index] = Proxy{};
    proxies_[index].trigger = desc.isTrigger;
    proxies_[index].body = bodySlot;
    RefreshShape(index);
    if (bodySlot != kNone) bodies_[bodySlot].colliders.push_back(index);
    if (c.enabled) MarkDirty(index);
    return IdOf(index);
}

void PhysicsWorld::DestroyCollider(ColliderId id) {
    if (!IsValid(id)) return;
    Collider& c = colliders_[id.index];
    grid_.Remove(id.index, c.span);
    DropPairs(id.index);
    DetachFromBody(id.index);
    c.alive = false;
    c.enabled = false;
    // The slot may still be listed in dirtyList_. Clean makes Step skip that entry, and lets a new
    // owner of the slot be marked again.
    c.dirty = Dirty::Clean;
    c.generation = NextGeneration(c.generation);
    freeColliders_.push_back(id.index);
}

bool PhysicsWorld::IsValid(ColliderId id) const {
    return !id.IsNull() && id.index < colliders_.size() && colliders_[id.index].alive &&
           colliders_[id.index].generation == id.generation;
}

PhysicsWorld::Collider& PhysicsWorld::Get(ColliderId id) {
    if (!IsValid(id)) throw std::invalid_argument("stale or empty collider id");
    return colliders_[id.index];
}

const PhysicsWorld::Collider& PhysicsWorld::Get(ColliderId id) const {
    if (!IsValid(id)) throw std::invalid_argument("stale or empty collider id");
    return colliders_[id.index];
}

void PhysicsWorld::SetEnabled(ColliderId id, bool enabled) {
    Collider& c = Get(id);
    if (c.enabled == enabled) return;
    c.enabled = enabled;
    if (enabled) {
        // RefreshShape keeps the bounds current while a collider is disabled, so this inserts it
        // where its latest pose puts it.
        grid_.Insert(id.index, proxies_[id.index].bounds, c.span);
        MarkDirty(id.index);
    } else {
        grid_.Remove(id.index, c.span);
        // With its pairs gone from pairs_, the next Step has nothing to report an Exit for.
        DropPairs(id.index);
    }
}

bool PhysicsWorld::IsEnabled(ColliderId id) const { return Get(id).enabled; }

void PhysicsWorld::SetPose(ColliderId id, glm::vec3 position, glm::quat rotation,
                           glm::vec3 scale) {
    Collider& c = Get(id);
    const Pose pose{position, rotation, scale};
    // Exact comparison: the smallest change in any component counts as a move and causes a retest.
    if (pose == c.pose) return;
    c.pose = pose;
    RefreshShape(id.index);
    if (c.enabled) MarkDirty(id.index);
}

void PhysicsWorld::SetBody(ColliderId id, BodyId body) {
    Collider& c = Get(id);
    const uint32_t slot = BodySlot(body);
    if (slot == proxies_[id.index].body) return;
    DetachFromBody(id.index);
    proxies_[id.index].body = slot;
    if (slot != kNone) bodies_[slot].colliders.push_back(id.index);
    // Runs after the new body is stored, because it judges each pair by the current proxies. Pairs
    // that still qualify stay in pairs_, and the retest at the next Step finds them again without
    // an event if they still overlap.
    DropUnqualifiedPairs(id.index);
    if (c.enabled) MarkDirty(id.index);
}

BodyId PhysicsWorld::BodyOf(ColliderId id) const {
    // Called for its check alone: it throws on a stale id before the slot is read.
    Get(id);
    const uint32_t slot = proxies_[id.index].body;
    if (slot == kNone) return {};
    return {slot, bodies_[slot].generation};
}


// The reference points into shapes_, so creating a collider may invalidate it when the array
// grows, and SetPose changes what it shows.
const WorldShape& PhysicsWorld::Shape(ColliderId id) const {
    Get(id);
    return shapes_[id.index];
}

// ---- bodies -------------------------------------------------------------------------

BodyId PhysicsWorld::CreateBody() {
    uint32_t index;
    if (!freeBodies_.empty()) {
        index = freeBodies_.back();
        freeBodies_.pop_back();
    } else {
        index = uint32_t(bodies_.size());
        bodies_.emplace_back();
    }
    bodies_[index].alive = true;
    return {index, bodies_[index].generation};
}

void PhysicsWorld::DestroyBody(BodyId id) {
    if (!IsValid(id)) return;
    Body& body = bodies_[id.index];
    for (uint32_t index : body.colliders) {
        // Cleared directly instead of through DetachFromBody, which would erase from the list this
        // loop is walking.
        proxies_[index].body = kNone;
        DropUnqualifiedPairs(index);
        if (colliders_[index].enabled) MarkDirty(index);
    }
    body.colliders.clear();
    body.alive = false;
    body.generation = NextGeneration(body.generation);
    freeBodies_.push_back(id.index);
}

bool PhysicsWorld::IsValid(BodyId id) const {
    return !id.IsNull() && id.index < bodies_.size() && bodies_[id.index].alive &&
           bodies_[id.index].generation == id.generation;
}

uint32_t PhysicsWorld::BodySlot(BodyId id) const {
    if (id.IsNull()) return kNone;
    if (!IsValid(id)) throw std::invalid_argument("stale body id");
    return id.index;
}

// ---- bookkeeping --------------------------------------------------------------------

bool PhysicsWorld::Qualifies(const Proxy& a, const Proxy& b) {
    if (!a.trigger && !b.trigger) return false;
    if (a.body == kNone && b.body == kNone) return false;
    // Also accepts one resting side: body 3 against kNone differs and qualifies, while 3 against 3
    // does not.
    return a.body != b.body;
}

void PhysicsWorld::MarkDirty(uint32_t index) {
    Collider& c = colliders_[index];
    // Keeps a slot from being queued twice when several setters touch it between steps.
    if (c.dirty != Dirty::Clean) return;
    c.dirty = Dirty::Pending;
    dirtyList_.push_back(index);
}

void PhysicsWorld::RefreshShape(uint32_t index) {
    Collider& c = colliders_[index];
    shapes_[index] = MakeWorldShape(c.desc, c.pose);
    proxies_[index].bounds = shapes_[index].Bounds();
    // A disabled collider gets its new shape and bounds but stays out of the grid until SetEnabled
    // inserts it.
    if (c.enabled) grid_.Move(index, proxies_[index].bounds, c.span);
}

void PhysicsWorld::DropPairs(uint32_t index) {
    // Erasing keeps the remaining keys in order, which the merge in Step relies on.
    std::erase_if(pairs_, [&](uint64_t k) { return First(k) == index || Second(k) == index; });
}

void PhysicsWorld::DropUnqualifiedPairs(uint32_t index) {
    std::erase_if(pairs_, [&](uint64_t k) {
        return (First(k) == index || Second(k) == index) &&
               !Qualifies(proxies_[First(k)], proxies_[Second(k)]);
    });
}

void PhysicsWorld::DetachFromBody(uint32_t index) {
    Proxy& p = proxies_[index];
    if (p.body == kNone) return;
    std::erase(bodies_[p.body].colliders, index);
    p.body = kNone;
}

uint32_t PhysicsWorld::NextStamp() const {
    // After the counter wraps, old stamps could equal new ones and hide colliders from a query, so
    // they are all cleared and counting restarts at 1.
    if (++stamp_ == 0) {
        for (const Proxy& p : proxies_) p.stamp = 0;
        stamp_ = 1;
    }
    return stamp_;
}

// ---- step ---------------------------------------------------------------------------

void PhysicsWorld::Step() {
    events_.clear();
    found_.clear();

    // Pairs of every collider changed since the last step, found afresh.
    for (uint32_t index : dirtyList_) {
        Collider& c = colliders_[index];
        // Skips slots destroyed since they were queued, and the second entry of a slot that was
        // destroyed, reused and queued again.
        if (!c.alive || c.dirty != Dirty::Pending) continue;
        c.dirty = Dirty::Tested;
        if (!c.enabled) continue;
        const uint32_t stamp = NextStamp();
        const Proxy& p = proxies_[index];
        // Stamping itself first keeps the collider from being tested against itself.
        p.stamp = stamp;
        grid_.Query(p.bounds, [&](uint32_t other) {
            const Proxy& o = proxies_[other];
            if (o.stamp == stamp) return;
            o.stamp = stamp;
            if (!Qualifies(p, o) || !BoundsOverlap(p.bounds, o.bounds)) return;
            if (ShapesOverlap(shapes_[index], shapes_[other])) found_.push_back(PairKey(index, other));
        });
    }
    // When both sides of a pair changed, each one's query finds it, so duplicates are removed
    // after sorting.
    std::sort(found_.begin(), found_.end());
    found_.erase(std::unique(found_.begin(), found_.end()), found_.end());

    // Merge with the last step's pairs: untouched pairs carry on, tested ones that were not
    // found again exit, found ones that were not there enter. Both lists are sorted, so the
    // events come out in pair order.
    auto touched = [&](uint64_t k) {
        return colliders_[First(k)].dirty != Dirty::Clean ||
               colliders_[Second(k)].dirty != Dirty::Clean;
    };
    auto emit = [&](TriggerEventType type, uint64_t k) {
        const uint32_t a = First(k), b = Second(k);
        events_.push_back({type, IdOf(a), IdOf(b), colliders_[a].userData, colliders_[b].userData});
    };
    next_.clear();
    size_t i = 0, j = 0;
    // Example: with old pairs (0,1) and (2,5), found pairs (2,5) and (2,7), and slot 0 changed,
    // (0,1) exits, (2,5) carries on silently and (2,7) enters. Had neither 0 nor 1 changed, (0,1)
    // would be kept, as its absence from found_ only means it was not tested.
    while (i < pairs_.size() || j < found_.size()) {
        if (j == found_.size() || (i < pairs_.size() && pairs_[i] < found_[j])) {
            const uint64_t k = pairs_[i++];
            if (touched(k)) {
                emit(TriggerEventType::Exit, k);
            } else {
                next_.push_back(k);
            }
        } else if (i == pairs_.size() || found_[j] < pairs_[i]) {
            emit(TriggerEventType::Enter, found_[j]);
            next_.push_back(found_[j++]);
        } else {
            next_.push_back(pairs_[i]);
            ++i;
            ++j;
        }
    }
    pairs_.swap(next_);

    // Has to wait until the merge is done, because touched reads these flags.
    for (uint32_t index : dirtyList_) colliders_[index].dirty = Dirty::Clean;
    dirtyList_.clear();
}

// ---- queries ------------------------------------------------------------------------

void PhysicsWorld::OverlapSphere(glm::vec3 center, float radius, std::vector<ColliderId>& out,
                                 const QueryFilter& filter) const {
    out.clear();
    // Written as a negation so that a NaN radius is rejected along with negative ones; out is then
    // left empty.
    if (!(radius >= 0.0f)) return;
    WorldShape probe;
    probe.type = ShapeType::Sphere;
    probe.center = center;
    probe.radius = radius;
    // A stale body id is treated as no body here, where BodySlot would throw.
    const uint32_t ignoreBody = IsValid(filter.ignoreBody) ? filter.ignoreBody.index : kNone;

    const uint32_t stamp = NextStamp();
    candidates_.clear();
    grid_.Query(probe.Bounds(), [&](uint32_t index) {
        const Proxy& p = proxies_[index];
        if (p.stamp == stamp) return;
        p.stamp = stamp;
        if (p.trigger ? !filter.triggers : !filter.solids) return;
        if (ignoreBody != kNone && p.body == ignoreBody) return;
        if ((colliders_[index].layers & filter.layers) == 0) return;
        if (ShapesOverlap(probe, shapes_[index])) candidates_.push_back(index);
    });
    std::sort(candidates_.begin(), candidates_.end());
    for (uint32_t index : candidates_) out.push_back(IdOf(index));
}

glm::vec3 PhysicsWorld::MoveCharacter(ColliderId self, glm::vec3 from, glm::vec3 delta,
                                      const std::function<glm::vec3(glm::vec3)>& constrain) const {
    const Collider& me = Get(self);
    WorldShape mover = shapes_[self.index];
    if (!mover.IsRound()) {
        throw std::invalid_argument("a character collider must be a sphere or a capsule");
    }
    const uint32_t myBody = proxies_[self.index].body;
    // Keeps the shape's centre relative to the object, so the mover can be placed from any `from`,
    // not just the stored pose. Rotation and scale stay as last set.
    const glm::vec3 offset = mover.center - me.pose.position;
    const float r = mover.radius;

    const glm::vec2 flat{delta.x, delta.z};
    const float length = glm::length(flat);
    int steps = 1;
    if (r > 0.0f && length > 0.0f) {
        // With radius 0.5 and a flat length of 1.1, 1.1 / 0.25 = 4.4 gives 5 sub-steps of 0.22.
        // Clamping before the cast keeps a huge length within int range. Height change does not
        // add sub-steps, and a zero delta still runs one, which pushes the mover out of solids it
        // already overlaps.
        steps = int(std::clamp(std::ceil(length / (0.5f * r)), 1.0f, float(kMaxSubsteps)));
    }
    const glm::vec3 step = delta / float(steps);
    // Points back against the motion, or along +x when there is none, for centres that coincide.
    const glm::vec2 fallback = length > 0.0f ? -flat / length : glm::vec2(1.0f, 0.0f);

    glm::vec3 p = from;
    for (int s = 0; s < steps; ++s) {
        p += step;
        // Leave the deepest contact first; a corner takes two rounds.
        for (int iteration = 0; iteration < kResolveIterations; ++iteration) {
            mover.center = p + offset;
            const uint32_t stamp = NextStamp();
            candidates_.clear();
            grid_.Query(mover.Bounds(), [&](uint32_t index) {
                const Proxy& near = proxies_[index];
                if (near.stamp == stamp) return;
                near.stamp = stamp;
                if (index == self.index || near.trigger) return;
                if (myBody != kNone && near.body == myBody) return;
                candidates_.push_back(index);
            });
            // Slot order plus the strict comparison below makes the lowest slot win equal depths,
            // whatever order the grid visits them in.
            std::sort(candidates_.begin(), candidates_.end());
            float deepest = 0.0f;
            glm::vec2 best{0.0f};
            for (uint32_t index : candidates_) {
                glm::vec2 push;
                const float depth = GroundPenetration(mover, shapes_[index], fallback, push);
                if (depth > deepest) {
                    deepest = depth;
                    best = push;
                }
            }
            if (deepest <= 0.0f) break;
            // Lengthens the push by kSkin: a push of 0.05 for a depth of 0.05 grows by the factor
            // 0.002 to 0.0501. The break above rules out division by zero.
            best += best * (kSkin / deepest);
            p.x += best.x;
            p.z += best.y;
        }
        // The next sub-step starts from the constrained position, so a correction carries through
        // the rest of the move. No push-out follows the last call.
        if (constrain) p = constrain(p);
    }
    return p;
}

}  // namespace sw
