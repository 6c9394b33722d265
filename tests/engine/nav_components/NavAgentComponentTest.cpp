// Navigation through the component layer: the mesh built from scene markers, agents
// walking their objects, remaining distance, unreachable targets, activation.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavComponents.h"
#include "engine/nav/NavSystem.h"
#include "engine/nav/RegisterNavTypes.h"
#include "engine/physics/PhysicsSystem.h"

namespace sw {
namespace {

// Reported by remainingDistance() while no path is known, so the tests compare against it
// directly. It also starts the running minimum in the detour test, where any real clearance is
// smaller.
const float kInf = std::numeric_limits<float>::infinity();

// Leaves height out, because the mesh surface may lie slightly off y = 0 and that must not count
// as distance to a target.
float Flat(glm::vec3 a, glm::vec3 b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

// Gives each test its own world with navigation installed and a scene begun. The helpers only
// place marker objects; a mesh comes into being later, during a step or when an agent asks for a
// path, so ground and obstacles can be added in any order before that.
class NavScene : public ::testing::Test {
public:
    void SetUp() override {
        RegisterNavTypes();
        InstallNav(world);
        world.BeginScene(1, "nav");
    }
    // Walkable ground with its top at y = 0 over [x0, x1] x [-half, half].
    GameObject& Ground(float x0, float x1, float half = 6.0f) {
        GameObject* go = world.CreateObject("ground");
        // The slab is 1 m thick and centred at -0.5, which puts its top at 0. Ground(-6, 3) is
        // centred at x = -1.5 and 9 m wide; the default half gives 12 m in z.
        go->transform().SetPosition({(x0 + x1) / 2, -0.5f, 0});
        go->AddComponent<NavWalkable>()->size = {x1 - x0, 1, 2 * half};
        return *go;
    }
    GameObject& Obstacle(NavObstacleShape shape, glm::vec3 at, glm::vec3 size, float radius = 0.5f) {
        GameObject* go = world.CreateObject("obstacle");
        go->transform().SetPosition(at);
        auto* o = go->AddComponent<NavObstacle>();
        // Size and radius are both set whatever the shape, so one call serves boxes and cylinders.
        // A height of 2 at y = 1 stands exactly on the ground.
        o->shape = shape;
        o->size = size;
        o->radius = radius;
        return *go;
    }
    // The object's name matters: the build error test looks for "nav (NavMeshBuilder)" in the log.
    NavMeshBuilder& Builder() { return *world.CreateObject("nav")->AddComponent<NavMeshBuilder>(); }
    NavAgent& Agent(glm::vec3 at, float stoppingDistance = 0.0f) {
        GameObject* go = world.CreateObject("agent");
        go->transform().SetPosition(at);
        auto* a = go->AddComponent<NavAgent>();
        a->stoppingDistance = stoppingDistance;
        return *a;
    }
    // Advances by the world's own fixed step, so step counts in the tests translate into time and
    // distance walked.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Step(world.clock().fixedDeltaTime);
    }
    // Dereferences without a check, so call it only once a mesh has been built. The test that
    // expects no mesh asks the service instead.
    NavMesh& Mesh() { return *world.Service<NavSystem>()->Mesh(); }

    World world;
};

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct DetourCase {
    const char* name;
    NavObstacleShape shape;
    float stoppingDistance;
};

class AgentDetour : public NavScene, public testing::WithParamInterface<DetourCase> {};

TEST_P(AgentDetour, WalksAroundTheObstacleAndStopsWithinItsStoppingDistance) {
    const DetourCase& c = GetParam();
    Ground(-8, 8);
    // A wall across the straight line, or a fat pillar on it.
    Obstacle(c.shape, {0, 1, 0}, {1, 2, 6}, 1.5f);
    Builder();
    NavAgent& agent = Agent({-5, 0, 0}, c.stoppingDistance);
    const glm::vec3 target{5, 0, 0};
    ASSERT_TRUE(agent.SetDestination(target));
    // The straight line is 10 m. The pillar is the tighter case: with the 0.4 m agent radius the
    // path bends round a circle of 1.9 m, two tangents of about 4.62 m and an arc of about 1.48 m,
    // some 10.7 m in all.
    EXPECT_GT(agent.remainingDistance(), 10.5f);  // longer than the straight line

    Transform& t = agent.transform();
    float closest = kInf;
    int steps = 0;
    // The step limit ends the loop for an agent that never arrives. With a stopping distance of 0
    // the remaining distance has to come down to exactly 0, not just near it.
    for (; steps < 500 && agent.remainingDistance() > c.stoppingDistance; ++steps) {
        Steps(1);
        const glm::vec3 p = t.position();
        // Negative inside the obstacle. For the box, the larger of the two axis gaps never exceeds
        // the true distance: at (-0.8, 3.3) it gives 0.3, while the corner is about 0.42 away.
        const float clearance = c.shape == NavObstacleShape::Box
                                    ? std::max(std::abs(p.x) - 0.5f, std::abs(p.z) - 3.0f)
                                    : Flat(p, {0, 0, 0}) - 1.5f;
        closest = std::min(closest, clearance);
    }
    EXPECT_LT(steps, 500);
    EXPECT_GT(closest, 0.2f);  // kept about its radius off the obstacle
    Steps(10);                 // and stays put once there
    EXPECT_LE(Flat(t.position(), target), c.stoppingDistance + 0.05f);
    if (c.stoppingDistance > 0) {
        // The lower bound shows that the agent halted on purpose short of the target: with 1.5 it
        // must rest between 1.2 and 1.55 m away.
        EXPECT_GT(Flat(t.position(), target), c.stoppingDistance - 0.3f);
    }
    EXPECT_EQ(agent.velocity(), glm::vec3(0.0f));
    // For a unit vector, 0.5 allows 60 degrees off +x. The last leg comes in at an angle: round
    // the wall, from about (0.9, 3.4) to (5, 0), its x part is about 0.77.
    EXPECT_GT(t.forward().x, 0.5f);  // faces the way it went
}

INSTANTIATE_TEST_SUITE_P(Cases, AgentDetour,
                         testing::Values(DetourCase{"WallNoStop", NavObstacleShape::Box, 0.0f},
                                         DetourCase{"WallStopShort", NavObstacleShape::Box, 1.5f},
                                         DetourCase{"Pillar", NavObstacleShape::Cylinder, 0.5f}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(NavScene, RemainingDistanceIsThePathLengthAtOnceAndFallsAsTheAgentWalks) {
    Ground(-8, 8);
    Obstacle(NavObstacleShape::Box, {0, 1, 0}, {1, 2, 6});
    // The agent comes before the builder: nothing is known about paths yet.
    NavAgent& agent = Agent({-5, 0, 1}, 0.5f);
    EXPECT_EQ(agent.remainingDistance(), kInf);
    EXPECT_FALSE(agent.hasPath());
    Builder();

    const glm::vec3 target{5, 0, -1};
    ASSERT_TRUE(agent.SetDestination(target));  // builds the mesh on the way
    std::vector<glm::vec3> corners;
    ASSERT_TRUE(Mesh().FindPath(agent.transform().position(), target, corners));
    // The same mesh is asked for the same path independently, so the agent's figure must match the
    // length along the corners and not the straight distance.
    EXPECT_NEAR(agent.remainingDistance(), NavMesh::PathLength(corners), 1e-3f);
    EXPECT_GT(agent.remainingDistance(), agent.stoppingDistance);
    EXPECT_TRUE(agent.hasPath());
    EXPECT_FALSE(agent.pathPending());
    EXPECT_EQ(agent.destination(), target);

    float last = agent.remainingDistance();
    // No step limit is needed: the assertion inside ends the test as soon as a step fails to
    // shorten the distance.
    while (agent.remainingDistance() > agent.stoppingDistance) {
        Steps(1);
        ASSERT_LT(agent.remainingDistance(), last) << "it must fall every step until arrival";
        last = agent.remainingDistance();
    }
    // The walk ends within the 0.5 m stopping distance but before the target itself, so something
    // must remain.
    EXPECT_GT(last, 0.0f);
}

TEST_F(NavScene, WithoutAMeshAPathStaysPendingUntilOneIsBuilt) {
    NavAgent& agent = Agent({-3, 0, 0});
    // False means that no path could be planned yet, but the destination is kept: the later step
    // plans it without a second call.
    EXPECT_FALSE(agent.SetDestination({3, 0, 0}));
    EXPECT_TRUE(agent.pathPending());
    EXPECT_EQ(agent.remainingDistance(), kInf);
    Steps(3);
    EXPECT_EQ(agent.transform().position(), glm::vec3(-3, 0, 0));

    Ground(-8, 8);
    Builder();
    Steps(1);  // the mesh is built, the agent placed and its path planned
    EXPECT_FALSE(agent.pathPending());
    EXPECT_TRUE(agent.hasPath());
    // The whole path is 6 m, so a value below 6 means that the agent already walked part of it in
    // the step that planned it.
    EXPECT_GT(agent.remainingDistance(), 5.0f);
    EXPECT_LT(agent.remainingDistance(), 6.0f);
}

TEST_F(NavScene, TheBuiltMeshGivesThePhysicsTheCellsOfItsGroundUpFront) {
    const PhysicsSystem* service = world.Service<PhysicsSystem>();
    ASSERT_NE(service, nullptr);
    const PhysicsWorld& physics = service->physics();
    EXPECT_EQ(physics.GridCellCount(), 0u);
    Ground(-8, 8);  // 16 x 12 m: at 2 m cells, 8 x 6 of them and one more all round
    Builder();
    Steps(1);
    // Both edges of the ground lie on cell borders, so x covers cells -4 to 4 and z covers -3 to
    // 3: 9 x 7, and 11 x 9 with the margin. The upper bound leaves room for mesh bounds that reach
    // one cell further on each axis.
    EXPECT_GE(physics.GridCellCount(), 11u * 9u);
    EXPECT_LE(physics.GridCellCount(), 12u * 10u);
}

TEST_F(NavScene, UnreachableDestinationLeadsToTheNearestReachablePoint) {
    Ground(-6, 3);   // the agent's island
    Ground(6, 10);   // across a gap
    Builder();
    NavAgent& agent = Agent({-4, 0, 0});
    // Succeeds although the target lies on the other island; only pathPartial() tells that the
    // path ends elsewhere. That end is near x = 2.6, so about 6.6 m remain from x = -4.
    ASSERT_TRUE(agent.SetDestination({8, 0, 0}));
    EXPECT_TRUE(agent.pathPartial());
    EXPECT_GT(agent.remainingDistance(), 6.0f);
    Steps(300);
    const glm::vec3 p = agent.transform().position();
    EXPECT_NEAR(p.x, 3.0f - 0.4f, 0.25f);  // at the island's edge, the agent radius in
    EXPECT_NEAR(p.z, 0.0f, 0.25f);
    // Counted to the end of the partial path, not to the requested point, so it reaches zero at
    // the island's edge.
    EXPECT_LE(agent.remainingDistance(), 0.01f);
}

// Plain function pointers are enough because the lambdas in the cases capture nothing.
struct Switch {
    const char* name;
    void (*off)(NavAgent&);
    void (*on)(NavAgent&);
};

class AgentSwitch : public NavScene, public testing::WithParamInterface<Switch> {};

TEST_P(AgentSwitch, SwitchedOffItStandsAndForgetsNothing_SwitchedOnItWalksOnFromWhereItIs) {
    Ground(-8, 8);
    Builder();
    NavAgent& agent = Agent({-6, 0, 0});
    const glm::vec3 target{6, 0, 0};
    ASSERT_TRUE(agent.SetDestination(target));
    Steps(40);
    GetParam().off(agent);
    const glm::vec3 at = agent.transform().position();
    EXPECT_GT(at.x, -5.0f);
    Steps(30);
    EXPECT_EQ(agent.transform().position(), at);
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_EQ(agent.remainingDistance(), kInf);  // no path known while off

    agent.transform().SetPosition({at.x, 0, 3});  // moved while off
    GetParam().on(agent);
    EXPECT_TRUE(agent.isOnNavMesh());
    // No step runs between switching on and this check, so the agent must already be back on the
    // mesh with a path from its new place to the destination it kept.
    EXPECT_NEAR(agent.remainingDistance(), glm::distance(glm::vec3(at.x, 0, 3), target), 0.1f);
    Steps(300);
    EXPECT_LT(Flat(agent.transform().position(), target), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgentSwitch,
    testing::Values(Switch{"ObjectDeactivated", [](NavAgent& a) { a.gameObject().SetActive(false); },
                           [](NavAgent& a) { a.gameObject().SetActive(true); }},
                    Switch{"ComponentDisabled", [](NavAgent& a) { a.SetEnabled(false); },
                           [](NavAgent& a) { a.SetEnabled(true); }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(NavScene, StopWarpAndMovesByHand) {
    Ground(-8, 8);
    Builder();
    NavAgent& agent = Agent({-6, 0, 0});
    Transform& t = agent.transform();
    agent.SetDestination({6, 0, 0});
    Steps(20);
    agent.SetStopped(true);
    Steps(5);  // braking is not needed: a stopped agent halts at once
    const glm::vec3 held = t.position();
    Steps(20);
    EXPECT_EQ(t.position(), held);
    EXPECT_TRUE(agent.hasPath());
    agent.SetStopped(false);
    agent.speed = 10.0f;  // read every step
    // Zero acceleration means full speed at once, not standing still: the next check expects the
    // whole distance from the first step on.
    agent.acceleration = 0.0f;
    Steps(5);
    // Five steps at 10 m/s cover 1 m, which is 0.2 m a step at a fixed step of 0.02 s.
    EXPECT_NEAR(t.position().x - held.x, 1.0f, 0.01f);

    // Moved by hand: the agent is taken along and still heads for its destination.
    t.SetPosition({0, 0, 4});
    Steps(1);
    // From (0, 0, 4) the path is about 7.21 m; the 0.2 taken off is what the agent walks in this
    // one step.
    EXPECT_NEAR(agent.remainingDistance(), glm::distance(glm::vec3(0, 0, 4), glm::vec3(6, 0, 0)) - 0.2f, 0.1f);

    // Warp: placed there on the mesh, path dropped.
    agent.Warp({-2, 3, -2});
    EXPECT_NEAR(t.position().x, -2.0f, 1e-4f);
    EXPECT_NEAR(t.position().y, 0.0f, 0.15f);  // snapped onto the ground
    EXPECT_FALSE(agent.hasPath());
    EXPECT_EQ(agent.remainingDistance(), kInf);
    // With its path dropped the agent has nowhere to go and must stay where it was put.
    Steps(10);
    EXPECT_NEAR(t.position().x, -2.0f, 1e-4f);
}

TEST_F(NavScene, RebuildOnDemandAndBuildErrors) {
    {
        ScopedLogCapture capture;
        NavMeshBuilder& empty = Builder();  // nothing walkable in the scene
        NavAgent& agent = Agent({0, 0, 0});
        // Asking for a path triggers the build, which fails here for want of ground; the log and
        // buildError() both have to say so.
        EXPECT_FALSE(agent.SetDestination({1, 0, 0}));
        EXPECT_TRUE(capture.Contains("nav (NavMeshBuilder)"));
        EXPECT_TRUE(capture.Contains("no walkable ground"));
        const NavSystem* nav = world.Service<NavSystem>();
        ASSERT_NE(nav, nullptr);
        EXPECT_FALSE(nav->buildError().empty());
        // The failed builder and its agent are removed so that the second half works with a single
        // builder.
        world.Destroy(&empty.gameObject());
        world.Destroy(&agent.gameObject());
        Steps(1);
    }
    Ground(-8, 8);
    NavMeshBuilder& builder = Builder();
    NavAgent& agent = Agent({-6, 0, 0});
    ASSERT_TRUE(agent.SetDestination({6, 0, 0}));
    const float straight = agent.remainingDistance();
    Steps(10);
    // A wall appears across the way: after a rebuild the agent walks around it.
    Obstacle(NavObstacleShape::Box, {0, 1, 0}, {1, 2, 8});
    builder.CallOperation("Rebuild");
    EXPECT_TRUE(agent.isOnNavMesh());
    // The old length was taken before the ten steps, so 1.5 m are allowed for what they covered.
    // The loop below checks the detour itself, step by step.
    EXPECT_GT(agent.remainingDistance(), straight - 1.5f);
    for (int i = 0; i < 400 && agent.remainingDistance() > 0.01f; ++i) {
        Steps(1);
        const glm::vec3 p = agent.transform().position();
        ASSERT_GT(std::max(std::abs(p.x) - 0.5f, std::abs(p.z) - 4.0f), 0.2f) << "through the new wall";
    }
    EXPECT_LT(Flat(agent.transform().position(), {6, 0, 0}), 0.05f);

    // The builder gone, the mesh goes with it.
    world.Destroy(&builder.gameObject());
    Steps(1);
    EXPECT_EQ(world.Service<NavSystem>()->Mesh(), nullptr);
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_EQ(agent.remainingDistance(), kInf);
}

}  // namespace
}  // namespace sw
