/*
 * Drives PhysicsWorld through random changes and fixed scenes and checks what it reports. The
 * first part replays trigger events into a set of pairs and compares that set after every step
 * with a brute-force check of all colliders. The second runs sphere queries with filters on
 * layers, triggers, solids and a body. The last reserves grid cells for a stretch of ground and
 * checks when further cells appear. Throughout, colliders are created, then posed, and events are
 * read right after the step that produced them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace sw {
namespace {

// The world's idea of which pairs overlap, replayed from its events, must equal an
// all-pairs check after every step, while colliders move across cells, switch on and off,
// change bodies and are destroyed and recreated.
struct Tracked {
    ColliderId id;
    ColliderDesc desc;
    Pose pose;
    // -1 stands for no body. This field is the one kept up to date when the body changes;
    // desc.body stays as it was at creation.
    int body = -1;  // index into the test's bodies
    bool enabled = true;
    bool alive = true;
};

using PairSet = std::set<std::pair<uint64_t, uint64_t>>;

// Slot index in the upper half, generation in the lower: index 3, generation 2 gives 0x300000002.
// A new collider in a reused slot thus gets another key as long as its generation differs.
uint64_t Key(ColliderId id) { return (uint64_t(id.index) << 32) | id.generation; }

// Smaller key first, so a pair compares equal whichever way round an event names it. minmax
// returns references to the two temporaries; converting to a pair of values in the return
// statement copies them in time, which an auto variable would not.
std::pair<uint64_t, uint64_t> PairOf(ColliderId a, ColliderId b) {
    return std::minmax(Key(a), Key(b));
}

class BroadphaseAgainstAllPairs : public testing::Test {
protected:
    // The fixed seed makes a failing step come back on the next run of the same build.
    std::mt19937 rng{12345};
    PhysicsWorld world{1.0f};  // small cells: most colliders span several
    std::vector<BodyId> bodies;
    std::vector<Tracked> items;
    PairSet replayed;

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    // Gives 0 to n - 1, so n must be at least 1; picking a body needs a filled list of bodies.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    Pose RandomPose() {
        // Positions spread over 24 m in x and z but only 2 m in height, which keeps overlaps
        // frequent. The rotation axis leans up to about 17 degrees from vertical, so boxes get
        // tilted as well as turned.
        return {{Uniform(-12, 12), Uniform(-1, 1), Uniform(-12, 12)},
                glm::angleAxis(Uniform(0, 6.3f), glm::normalize(glm::vec3(Uniform(-0.3f, 0.3f), 1, 0))),
                glm::vec3(Uniform(0.5f, 1.5f))};
    }

    void Spawn(bool withBody) {
        Tracked t;
        // Casts 0, 1 or 2, so the shape types must be numbered from 0 without gaps.
        t.desc.shape = ShapeType(Pick(3));
        t.desc.size = {Uniform(0.2f, 3), Uniform(0.2f, 3), Uniform(0.2f, 3)};
        t.desc.radius = Uniform(0.1f, 1.2f);
        t.desc.height = Uniform(0.5f, 3);
        t.desc.center = {Uniform(-0.5f, 0.5f), 0, 0};
        t.desc.isTrigger = Pick(2) == 0;
        // The index this item will have once it is pushed below. Events hand it back as userA or
        // userB, so items are never removed from the vector, only marked dead.
        t.desc.userData = items.size();
        if (withBody) {
            t.body = Pick(int(bodies.size()));
            t.desc.body = bodies[t.body];
        }
        t.pose = RandomPose();
        t.id = world.CreateCollider(t.desc);
        world.SetPose(t.id, t.pose.position, t.pose.rotation, t.pose.scale);
        items.push_back(t);
    }

    // Used when a collider is disabled or destroyed, for which no exit events are expected. A pair
    // left behind would make the next comparison fail.
    void ForgetPairsOf(ColliderId id) {
        std::erase_if(replayed, [&](const auto& p) { return p.first == Key(id) || p.second == Key(id); });
    }

    // A pair counts if at least one side is a trigger, at least one has a body, and they do not
    // share it. Two items without a body are already out by the last line, so bodies -1 and 2
    // qualify while 2 and 2 do not.
    bool Qualifies(const Tracked& a, const Tracked& b) const {
        if (!a.desc.isTrigger && !b.desc.isTrigger) return false;
        if (a.body < 0 && b.body < 0) return false;
        return a.body != b.body;
    }

    PairSet AllPairs() const {
        PairSet out;
        for (size_t i = 0; i < items.size(); ++i) {
            for (size_t j = i + 1; j < items.size(); ++j) {
                const Tracked& a = items[i];
                const Tracked& b = items[j];
                if (!a.alive || !b.alive || !a.enabled || !b.enabled || !Qualifies(a, b)) continue;
                // Shapes are built from the test's own record and not asked from the world, so a
                // pose the world failed to take over shows up as a difference.
                if (ShapesOverlap(MakeWorldShape(a.desc, a.pose), MakeWorldShape(b.desc, b.pose))) {
                    out.insert(PairOf(a.id, b.id));
                }
            }
        }
        return out;
    }

    void Mutate() {
        Tracked& t = items[Pick(int(items.size()))];
        if (!t.alive) return;
        // One tenth each for toggling, replacing and changing the body; the remaining seven tenths
        // move the collider.
        switch (Pick(10)) {
        case 0:
            t.enabled = !t.enabled;
            world.SetEnabled(t.id, t.enabled);
            if (!t.enabled) ForgetPairsOf(t.id);
            break;
        case 1:
            t.alive = false;
            world.DestroyCollider(t.id);
            ForgetPairsOf(t.id);
            // Must come last: the push inside may reallocate items and leave t dangling.
            Spawn(Pick(2) == 0);
            break;
        case 2: {
            // Pairs that stop qualifying are left silently.
            const int body = Pick(3) == 0 ? -1 : Pick(int(bodies.size()));
            // Set before the pairs are filtered, because Qualifies has to judge them by the new
            // body.
            t.body = body;
            world.SetBody(t.id, body < 0 ? BodyId{} : bodies[body]);
            // Pairs that still qualify stay, since the world is not expected to announce them
            // again. A partner that is no longer alive drops its pair.
            std::erase_if(replayed, [&](const auto& p) {
                if (p.first != Key(t.id) && p.second != Key(t.id)) return false;
                const uint64_t other = p.first == Key(t.id) ? p.second : p.first;
                for (const Tracked& o : items) {
                    if (o.alive && Key(o.id) == other) return !Qualifies(t, o);
                }
                return true;
            });
            break;
        }
        default: {
            // Mostly small moves, sometimes a jump across the level.
            if (Pick(4) == 0) {
                t.pose = RandomPose();
            } else {
                t.pose.position += glm::vec3(Uniform(-0.7f, 0.7f), 0, Uniform(-0.7f, 0.7f));
            }
            // Disabled colliders are moved too, so enabling one later must bring it back at its
            // latest pose.
            world.SetPose(t.id, t.pose.position, t.pose.rotation, t.pose.scale);
        }
        }
    }
};

TEST_F(BroadphaseAgainstAllPairs, EventsReplayToTheSamePairsEveryStep) {
    // Bodies come first, as Spawn picks from them. Every fourth collider then gets one, 38 of 150.
    for (int i = 0; i < 6; ++i) bodies.push_back(world.CreateBody());
    for (int i = 0; i < 150; ++i) Spawn(i % 4 == 0);
    // One trigger covering most of the level stays in the broadphase's list of large ones.
    Tracked big;
    big.desc.size = {30, 4, 30};
    big.desc.isTrigger = true;
    big.desc.userData = items.size();
    // Never posed here, so both the world and the record start from the default pose.
    big.id = world.CreateCollider(big.desc);
    items.push_back(big);

    for (int step = 0; step < 200; ++step) {
        // Many changes fall between two steps, some undoing others; the events must describe only
        // the net result, which is all AllPairs can see.
        for (int m = 0; m < 25; ++m) Mutate();
        world.Step();
        for (const TriggerEvent& e : world.Events()) {
            const auto pair = PairOf(e.a, e.b);
            EXPECT_EQ(items[e.userA].id, e.a);
            EXPECT_EQ(items[e.userB].id, e.b);
            if (e.type == TriggerEventType::Enter) {
                EXPECT_TRUE(replayed.insert(pair).second) << "entered twice, step " << step;
            } else {
                EXPECT_EQ(replayed.erase(pair), 1u) << "exit without enter, step " << step;
            }
        }
        // Stops at the first difference, because a wrong set would carry over into every later
        // step.
        ASSERT_EQ(replayed, AllPairs()) << "step " << step;
        ASSERT_EQ(world.PairCount(), replayed.size());
    }
}

// ---- sphere queries -------------------------------------------------------------------

TEST(OverlapSphere, FindsEnabledCollidersInSlotOrderAndHonoursTheFilter) {
    PhysicsWorld world(1.0f);
    const BodyId player = world.CreateBody();
    auto make = [&](ShapeType shape, glm::vec3 at, bool trigger, uint32_t layers, BodyId body = {}) {
        ColliderDesc d;
        d.shape = shape;
        d.isTrigger = trigger;
        d.layers = layers;
        d.body = body;
        const ColliderId id = world.CreateCollider(d);
        world.SetPose(id, at, {1, 0, 0, 0}, glm::vec3(1));
        return id;
    };
    const ColliderId wall = make(ShapeType::Box, {1.2f, 0, 0}, false, 1);
    const ColliderId coin = make(ShapeType::Sphere, {0, 0, 1.2f}, true, 2);
    const ColliderId self = make(ShapeType::Capsule, {0, 0, 0}, false, 1, player);
    const ColliderId far = make(ShapeType::Sphere, {5, 0, 0}, true, 2);
    const ColliderId off = make(ShapeType::Sphere, {0, 0, -1}, true, 2);
    // Within reach of the query at the origin, so only being disabled keeps it out of the results.
    world.SetEnabled(off, false);
    ColliderDesc floor;  // large enough for the broadphase's list of large colliders
    floor.size = {100, 1, 100};
    // The slab's top is at -0.9 + 0.5 = -0.4, within the 1 m sphere.
    floor.center = {0, -0.9f, 0};
    const ColliderId ground = world.CreateCollider(floor);

    std::vector<ColliderId> found;
    world.OverlapSphere({0, 0, 0}, 1.0f, found);
    // Results follow the order of creation here. The ground comes last because of its slot, not
    // because it is kept in a separate list.
    EXPECT_EQ(found, (std::vector<ColliderId>{wall, coin, self, ground}));

    // The same vector is passed again without clearing, so each query has to replace its contents.
    world.OverlapSphere({0, 0, 0}, 1.0f, found, {.layers = 2});
    EXPECT_EQ(found, (std::vector<ColliderId>{coin}));
    world.OverlapSphere({0, 0, 0}, 1.0f, found, {.triggers = false, .ignoreBody = player});
    EXPECT_EQ(found, (std::vector<ColliderId>{wall, ground}));
    world.OverlapSphere({0, 0, 0}, 1.0f, found, {.solids = false});
    EXPECT_EQ(found, (std::vector<ColliderId>{coin}));

    // Directly above a collider and the ground: the sphere ends at y = 2.5, so finding nothing
    // shows that height is tested and not just the grid column.
    world.OverlapSphere({5, 3, 0}, 0.5f, found);
    EXPECT_TRUE(found.empty());
    world.OverlapSphere({0, 0, 0}, -1.0f, found);
    EXPECT_TRUE(found.empty());
    // A query much wider than the populated ground still sees everything once.
    world.OverlapSphere({0, 0, 0}, 1000.0f, found);
    EXPECT_EQ(found, (std::vector<ColliderId>{wall, coin, self, far, ground}));
}

// ---- ground made up front ---------------------------------------------------------------

// A body walking every part of the reserved ground makes no cell; one leaving it still
// meets a trigger out there, its cells made on demand.
TEST(ReservedGround, WalkingItMakesNoCellAndOffItStillTriggers) {
    PhysicsWorld world(2.0f);
    ASSERT_TRUE(world.ReserveGround({{-20, 0, -20}, {20, 0, 20}}));
    const size_t reserved = world.GridCellCount();
    // At 2 m, -20 to 20 covers cells -10 to 10, because the edge at 20 belongs to cell 10. That is
    // 21, and 23 with the margin on both sides.
    EXPECT_EQ(reserved, 23u * 23u);  // the ground and one cell all round, at 2 m
    // More than sixteen 32-bit entries a cell, 33856 bytes for 529 cells, so room for the cells'
    // contents must be set aside as well.
    EXPECT_GT(world.GridBytes(), reserved * 16 * sizeof(uint32_t));

    ColliderDesc inside;  // a trigger in the far corner of the ground
    inside.isTrigger = true;
    const ColliderId corner = world.CreateCollider(inside);
    world.SetPose(corner, {19.5f, 0, 19.5f}, {1, 0, 0, 0}, glm::vec3(1));
    ColliderDesc walker;
    walker.radius = 0.6f;
    walker.body = world.CreateBody();
    const ColliderId body = world.CreateCollider(walker);
    int enters = 0;
    auto walkTo = [&](glm::vec3 at) {
        world.SetPose(body, at, {1, 0, 0, 0}, glm::vec3(1));
        world.Step();
        for (const TriggerEvent& e : world.Events()) enters += e.type == TriggerEventType::Enter ? 1 : 0;
    };
    // Half-metre steps are exact in float, so both edges are visited. Standing at x = -20 the
    // walker reaches into cell -11, which only the margin provides.
    for (float z = -20; z <= 20; z += 1.0f)
        for (float x = -20; x <= 20; x += 0.5f) walkTo({z > 0 ? x : -x, 0, z});
    EXPECT_EQ(world.GridCellCount(), reserved);
    EXPECT_GE(enters, 1);

    ColliderDesc far = inside;  // beyond the ground: cells made as it is placed
    const ColliderId outside = world.CreateCollider(far);
    world.SetPose(outside, {60, 0, 60}, {1, 0, 0, 0}, glm::vec3(1));
    // Takes the walker away from the corner trigger first, so any exit there falls into this step
    // and the next one reports the far trigger alone.
    walkTo({0, 0, 0});
    walkTo({60, 0, 59.5f});
    ASSERT_EQ(world.Events().size(), 1u);
    EXPECT_EQ(world.Events()[0].type, TriggerEventType::Enter);
    EXPECT_EQ(PairOf(world.Events()[0].a, world.Events()[0].b), PairOf(outside, body));
    EXPECT_GT(world.GridCellCount(), reserved);
}

TEST(ReservedGround, GroundTooLargeOrNotFiniteIsRefusedAndMakesNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    // At 2 m cells the first would need about 10,000 cells a side, a hundred million in all. The
    // others have an infinite and a NaN bound, which cannot be turned into cell numbers.
    for (const Aabb& bounds : {Aabb{{-1e4f, 0, -1e4f}, {1e4f, 0, 1e4f}}, Aabb{{-inf, 0, 0}, {0, 0, 0}},
                               Aabb{{0, 0, 0}, {std::nanf(""), 0, 1}}}) {
        PhysicsWorld world(2.0f);
        EXPECT_FALSE(world.ReserveGround(bounds));
        EXPECT_EQ(world.GridCellCount(), 0u);
    }
}

}  // namespace
}  // namespace sw
