/*
 * Plays scripted scenarios against a bare PhysicsWorld and compares the trigger events of a step
 * with an expected list. The table is plain data: the parameterized test creates the actors in
 * table order, applies a tick's operations, steps once and turns the events back into text. World,
 * ids and names are local to a test run, so scenarios share no state. The tests after the table
 * cover reused slots and stale ids, refused descriptions, and a pose set again unchanged.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace sw {
namespace {

// A scenario names its colliders; each tick applies a few operations, steps once and lists
// the events expected from that step as "+a/b" (enter) or "-a/b" (exit), a and b in the
// order the event gives them. Names are read back from the events' user data, so both sides'
// user data are checked by every expectation.
struct Actor {
    std::string name;
    ShapeType shape;
    bool trigger;
    std::string body;  // empty: no body; actors naming the same body share it
    glm::vec3 at;
};

// `who` names an actor, except for DestroyBody, where it names a body such as "p". `to` is read by
// Move alone.
struct Op {
    enum Kind { Move, Enable, Disable, Destroy, DestroyBody, Detach } kind;
    std::string who;
    glm::vec3 to{0.0f};
};

// A tick's operations run in list order before its single step. Empty `events` is a real
// expectation: the step must report nothing.
struct Tick {
    std::vector<Op> ops;
    std::vector<std::string> events;
};

struct Scenario {
    const char* name;
    std::vector<Actor> actors;
    std::vector<Tick> ticks;
};

Op MoveTo(std::string who, glm::vec3 to) { return {Op::Move, std::move(who), to}; }
Op Do(Op::Kind kind, std::string who) { return {kind, std::move(who)}; }

// A zone at the origin is a box of side 2, spanning x from -1 to 1. A capsule of radius 0.4 at x =
// 6 starts at 5.6, clear of it; at kInside2 it still overlaps.
const glm::vec3 kInside{0, 0, 0};
const glm::vec3 kInside2{0.4f, 0, 0.3f};
const glm::vec3 kOutside{6, 0, 0};

// The capsule belongs to body "p" and a Zone has no body; a body on one side is enough for events.
Actor Player(glm::vec3 at = kOutside) { return {"player", ShapeType::Capsule, false, "p", at}; }
Actor Zone(std::string name = "zone", glm::vec3 at = kInside) {
    return {std::move(name), ShapeType::Box, true, "", at};
}

const std::vector<Scenario> kScenarios = {
    {"walk in, stand, walk out",
     {Zone(), Player()},
     {{{}, {}},
      {{MoveTo("player", kInside)}, {"+zone/player"}},
      {{MoveTo("player", kInside2)}, {}},
      {{}, {}},
      {{MoveTo("player", kOutside)}, {"-zone/player"}},
      {{}, {}}}},
    {"starts inside: enters at the first step",
     {Zone(), Player(kInside)},
     {{{}, {"+zone/player"}}, {{}, {}}}},
    {"trigger disabled inside leaves silently, enabled inside enters again",
     {Zone(), Player(kInside)},
     {{{}, {"+zone/player"}},
      {{Do(Op::Disable, "zone")}, {}},
      {{MoveTo("player", kInside2)}, {}},
      {{Do(Op::Enable, "zone")}, {"+zone/player"}},
      {{}, {}}}},
    {"body side disabled and enabled again",
     {Zone(), Player(kInside)},
     {{{}, {"+zone/player"}},
      {{Do(Op::Disable, "player")}, {}},
      {{Do(Op::Enable, "player")}, {"+zone/player"}}}},
    {"disabled, walked out, enabled outside: nothing",
     {Zone(), Player(kInside)},
     {{{}, {"+zone/player"}},
      {{Do(Op::Disable, "player"), MoveTo("player", kOutside)}, {}},
      {{Do(Op::Enable, "player")}, {}},
      {{MoveTo("player", kInside)}, {"+zone/player"}}}},
    {"disabled and enabled within one step: enters again",
     {Zone(), Player(kInside)},
     {{{}, {"+zone/player"}},
      {{Do(Op::Disable, "zone"), Do(Op::Enable, "zone")}, {"+zone/player"}}}},
    {"destroyed inside leaves silently",
     {Zone(), Player(kInside)},
     {{{}, {"+zone/player"}},
      {{Do(Op::Destroy, "zone")}, {}},
      {{MoveTo("player", kOutside)}, {}}}},
    {"no body on either side: nothing",
     {Zone(), {"crate", ShapeType::Box, false, "", kInside}, {"coin", ShapeType::Sphere, true, "", kInside2}},
     {{{}, {}}, {{MoveTo("coin", kInside)}, {}}}},
    {"two solids with a body: nothing",
     {{"wall", ShapeType::Box, false, "", kInside}, Player(kInside)},
     {{{}, {}}}},
    {"two triggers, one with a body",
     {Zone(), {"sensor", ShapeType::Sphere, true, "p", kInside2}},
     {{{}, {"+zone/sensor"}}, {{MoveTo("sensor", kOutside)}, {"-zone/sensor"}}}},
    {"colliders of one body never pair",
     {{"sensor", ShapeType::Sphere, true, "p", kInside}, Player(kInside)},
     {{{}, {}}, {{MoveTo("player", kInside2)}, {}}}},
    {"resting body, moving trigger",
     {Zone("zone", kOutside), Player(kInside)},
     {{{}, {}},
      {{MoveTo("zone", kInside2)}, {"+zone/player"}},
      {{MoveTo("zone", kOutside)}, {"-zone/player"}}}},
    {"events come in pair order",
     {Zone("left", {-1.2f, 0, 0}), Zone("right", {1.2f, 0, 0}), Player({-1.5f, 0, 0})},
     {{{}, {"+left/player"}},
      {{MoveTo("player", {1.5f, 0, 0})}, {"-left/player", "+right/player"}},
      {{MoveTo("player", {0, 0, 0})}, {"+left/player"}},
      {{MoveTo("player", kOutside)}, {"-left/player", "-right/player"}}}},
    {"body destroyed inside leaves silently",
     {Zone(), Player(kInside)},
     {{{}, {"+zone/player"}},
      {{Do(Op::DestroyBody, "p")}, {}},
      {{MoveTo("player", kInside2)}, {}}}},
    {"collider taken off its body inside leaves silently",
     {Zone(), Player(kInside)},
     {{{}, {"+zone/player"}}, {{Do(Op::Detach, "player")}, {}}}},
};

class TriggerScenario : public testing::TestWithParam<Scenario> {};

TEST_P(TriggerScenario, ProducesExactlyTheExpectedEvents) {
    const Scenario& s = GetParam();
    PhysicsWorld world(1.0f);
    std::map<std::string, BodyId> bodies;
    std::map<std::string, ColliderId> ids;
    std::map<uint64_t, std::string> names;
    for (size_t i = 0; i < s.actors.size(); ++i) {
        const Actor& a = s.actors[i];
        ColliderDesc d;
        d.shape = a.shape;
        d.size = glm::vec3(2.0f);
        d.radius = 0.4f;
        d.height = 1.8f;
        d.isTrigger = a.trigger;
        // Must be unique, since names are looked up by it: the first actor gets 1000, the second
        // 1001.
        d.userData = 1000 + i;
        if (!a.body.empty()) {
            // Checked with count because operator[] would insert an entry; a second actor naming
            // this body then reuses its id.
            if (!bodies.count(a.body)) bodies[a.body] = world.CreateBody();
            d.body = bodies[a.body];
        }
        ids[a.name] = world.CreateCollider(d);
        names[d.userData] = a.name;
        world.SetPose(ids[a.name], a.at, glm::quat(1, 0, 0, 0), glm::vec3(1));
    }

    for (size_t t = 0; t < s.ticks.size(); ++t) {
        for (const Op& op : s.ticks[t].ops) {
            switch (op.kind) {
            case Op::Move: world.SetPose(ids[op.who], op.to, glm::quat(1, 0, 0, 0), glm::vec3(1)); break;
            case Op::Enable: world.SetEnabled(ids[op.who], true); break;
            case Op::Disable: world.SetEnabled(ids[op.who], false); break;
            case Op::Destroy: world.DestroyCollider(ids[op.who]); break;
            // The player's collider has to outlive its body: the scenario moves it afterwards, and
            // SetPose throws on a stale collider id.
            case Op::DestroyBody: world.DestroyBody(bodies[op.who]); break;
            case Op::Detach: world.SetBody(ids[op.who], BodyId{}); break;
            }
        }
        world.Step();
        std::vector<std::string> got;
        for (const TriggerEvent& e : world.Events()) {
            // Unknown user data yields an empty name, so a wrong value fails the comparisons
            // below. Inserting into a std::map keeps references valid, so `a` survives the second
            // lookup.
            const std::string& a = names[e.userA];
            const std::string& b = names[e.userB];
            EXPECT_EQ(e.a, ids[a]) << "collider a does not match its user data";
            EXPECT_EQ(e.b, ids[b]) << "collider b does not match its user data";
            got.push_back((e.type == TriggerEventType::Enter ? "+" : "-") + a + "/" + b);
        }
        EXPECT_EQ(got, s.ticks[t].events) << "tick " << t;
    }
}

// gtest takes letters, digits and underscores in these names, so "walk in, stand, walk out"
// becomes "walk_in__stand__walk_out". Scenario names must still differ after that.
INSTANTIATE_TEST_SUITE_P(Table, TriggerScenario, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& testInfo) {
                             std::string name = testInfo.param.name;
                             for (char& ch : name) {
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// Neither collider is given a pose, so both stay where they were created and overlap. Replacing
// the zone without a step in between must read as a new pair, not as the old one carrying on.
TEST(TriggerEvents, ReusedSlotIsANewColliderAndOldIdsStayStale) {
    PhysicsWorld world;
    const BodyId body = world.CreateBody();
    ColliderDesc playerDesc;
    playerDesc.shape = ShapeType::Sphere;
    playerDesc.body = body;
    playerDesc.userData = 1;
    const ColliderId player = world.CreateCollider(playerDesc);

    ColliderDesc zoneDesc;
    zoneDesc.isTrigger = true;
    zoneDesc.userData = 2;
    const ColliderId oldZone = world.CreateCollider(zoneDesc);
    world.Step();
    ASSERT_EQ(world.Events().size(), 1u);

    world.DestroyCollider(oldZone);
    world.DestroyCollider(oldZone);  // a second destroy of a stale id is harmless
    zoneDesc.userData = 3;
    const ColliderId newZone = world.CreateCollider(zoneDesc);
    EXPECT_EQ(newZone.index, oldZone.index);
    EXPECT_FALSE(world.IsValid(oldZone));
    EXPECT_TRUE(world.IsValid(newZone));
    // Unlike a second destroy, changing a collider through a stale id throws. Otherwise the call
    // could reach the new zone, which has the same index.
    EXPECT_THROW(world.SetPose(oldZone, {}, {1, 0, 0, 0}, glm::vec3(1)), std::invalid_argument);
    EXPECT_THROW(world.SetEnabled(oldZone, false), std::invalid_argument);

    world.Step();
    // One event in total: the new zone's enter, with no exit for the destroyed one.
    ASSERT_EQ(world.Events().size(), 1u);
    const TriggerEvent& e = world.Events()[0];
    EXPECT_EQ(e.type, TriggerEventType::Enter);
    EXPECT_EQ(e.a, player);
    EXPECT_EQ(e.b, newZone);
    EXPECT_EQ(e.userB, 3u);
}

// Each description is bad in one respect: the body is reset before the radius is tested, and the
// radius before the size, so an earlier bad value cannot cause a later throw.
TEST(TriggerEvents, StaleOrBadInputIsRefused) {
    PhysicsWorld world;
    const BodyId body = world.CreateBody();
    world.DestroyBody(body);
    EXPECT_FALSE(world.IsValid(body));
    ColliderDesc d;
    d.body = body;
    EXPECT_THROW(world.CreateCollider(d), std::invalid_argument);
    d.body = {};
    d.radius = -1.0f;
    EXPECT_THROW(world.CreateCollider(d), std::invalid_argument);
    d.radius = 0.5f;
    d.size.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(world.CreateCollider(d), std::invalid_argument);
    EXPECT_FALSE(world.IsValid(ColliderId{}));
}

// The first step reports the enter. The next two report nothing although SetPose is called again,
// while PairCount shows that the pair is still held.
TEST(TriggerEvents, SettingTheSamePoseEveryStepCostsNoEvents) {
    PhysicsWorld world;
    ColliderDesc zone;
    zone.isTrigger = true;
    world.CreateCollider(zone);
    ColliderDesc player;
    player.shape = ShapeType::Sphere;
    player.body = world.CreateBody();
    const ColliderId p = world.CreateCollider(player);
    for (int i = 0; i < 3; ++i) {
        world.SetPose(p, {0.2f, 0, 0}, {1, 0, 0, 0}, glm::vec3(1));
        world.Step();
        EXPECT_EQ(world.Events().size(), i == 0 ? 1u : 0u) << "step " << i;
        EXPECT_EQ(world.PairCount(), 1u);
    }
}

}  // namespace
}  // namespace sw
