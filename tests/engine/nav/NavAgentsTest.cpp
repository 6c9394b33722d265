/*
 * Drives agents over a small navigation mesh and checks their paths, motion, turning, stopping and
 * ids. The fixture builds a new mesh and NavAgents for each test; SetDestination plans a path
 * within the call, and Update then moves the agents by a time step. Most checks compare
 * RemainingDistance, Corners and Position with each other, so they hold without fixing the exact
 * route. RunUntilStill repeats Update until the velocity is zero and records how close the agent
 * came to the wall.
 */
#include "engine/nav/NavAgents.h"

#include <cmath>

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "engine/nav/NavMesh.h"
#include "tests/engine/nav/NavTestLevel.h"

namespace sw {
namespace {

using navtest::Clearance;
using navtest::FlatLevel;
using navtest::Ground;

// At 60 steps a second, the usual limit of 2000 frames is about 33 s of simulated time.
constexpr float kDt = 1.0f / 60.0f;

// A 20 x 20 m floor with a wall across the middle and a separate island to the east.
class NavAgentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        NavMeshBuildInput in = FlatLevel();
        in.obstacleBoxes.push_back(wall);
        in.groundBoxes.push_back(Ground(25.0f, 0.0f, 4.0f, 4.0f));
        std::string error;
        mesh = NavMesh::Build(in, {}, &error);
        ASSERT_NE(mesh, nullptr) << error;
        // The agents are built from this mesh. They are declared after it in the fixture, so they
        // are destroyed before it.
        agents = std::make_unique<NavAgents>(*mesh);
    }

    // Steps until the agent stops moving; returns the number of frames.
    int RunUntilStill(NavAgentId id, int maxFrames = 2000) {
        for (int frame = 0; frame < maxFrames; ++frame) {
            agents->Update(kDt);
            // The minimum carries over between calls, so a test that runs several agents has to
            // reset it before each one.
            minWallClearance = std::min(minWallClearance, Clearance(wall, agents->Position(id)));
            if (agents->Velocity(id) == glm::vec3(0.0f)) return frame + 1;
        }
        return maxFrames;
    }

    // Centre, half extents and yaw: the wall covers x from -0.5 to 0.5 and z from -6 to 6, leaving
    // a way around both ends.
    const NavObstacleBox wall{{0, 1, 0}, {0.5f, 1, 6}, 0.0f};
    std::unique_ptr<NavMesh> mesh;
    std::unique_ptr<NavAgents> agents;
    // Starts far above any real clearance so that the first reading replaces it.
    float minWallClearance = 1e9f;
};

TEST_F(NavAgentsTest, WalksAroundObstacleAndStopsWithinStoppingDistance) {
    for (float stopping : {0.0f, 1.0f}) {
        SCOPED_TRACE(stopping);
        const NavAgentId id = agents->Create({-6, 0, 0}, {.speed = 4, .acceleration = 10, .stoppingDistance = stopping});
        const glm::vec3 goal{6, 0, 0};
        minWallClearance = 1e9f;
        ASSERT_TRUE(agents->SetDestination(id, goal));
        EXPECT_GE(agents->Corners(id).size(), 3u);  // bends around the wall
        EXPECT_LT(RunUntilStill(id), 2000);

        const float left = glm::distance(agents->Position(id), goal);
        EXPECT_LE(left, stopping + 0.05f);
        if (stopping > 0.0f) {
            EXPECT_GT(left, stopping - 0.3f);  // stops near the limit, not at the goal
        }
        // The comparison is strict, so a stopping distance of zero still needs a small positive
        // bound.
        EXPECT_LT(agents->RemainingDistance(id), std::max(stopping, 0.01f));
        // Arriving does not discard the path.
        EXPECT_TRUE(agents->HasPath(id));
        EXPECT_GT(minWallClearance, 0.2f);
        agents->Destroy(id);
    }
}

TEST_F(NavAgentsTest, RemainingDistanceIsPathLengthAtOnceAndFallsWhileWalking) {
    const NavAgentId id = agents->Create({-6, 0, 2});
    // An agent without a path reports kNoPath, not zero, so it cannot be mistaken for one that has
    // arrived.
    EXPECT_EQ(agents->RemainingDistance(id), NavAgents::kNoPath);
    ASSERT_TRUE(agents->SetDestination(id, {6, 0, 2}));
    EXPECT_FALSE(agents->PathPending(id));
    const float length = NavMesh::PathLength(agents->Corners(id));
    // The straight line from x = -6 to 6 is 12 m and the wall blocks it at z = 2, so a real path
    // must be longer.
    EXPECT_GT(length, 12.0f);
    EXPECT_NEAR(agents->RemainingDistance(id), length, 1e-3f);

    float previous = agents->RemainingDistance(id);
    int frames = 0;
    // If the agent never arrives, the loop leaves with frames above 2000 and the check after it
    // fails.
    while (agents->RemainingDistance(id) > 0.01f && frames++ < 2000) {
        agents->Update(kDt);
        const float now = agents->RemainingDistance(id);
        ASSERT_LE(now, previous + 1e-4f) << "frame " << frames;
        // What is left matches the distance still to walk along the path.
        std::vector<glm::vec3> rest{agents->Position(id)};
        const auto& corners = agents->Corners(id);
        // Corners already passed stay in the list, so the rest of the route is the current
        // position followed by the corners from NextCorner on.
        rest.insert(rest.end(), corners.begin() + agents->NextCorner(id), corners.end());
        ASSERT_NEAR(now, NavMesh::PathLength(rest), 1e-3f);
        previous = now;
    }
    EXPECT_LT(frames, 2000);
}

TEST_F(NavAgentsTest, UnreachableDestinationLeadsToNearestReachablePoint) {
    struct Case {
        const char* name;
        glm::vec3 destination;
        bool partial;
    };
    const Case cases[] = {
        {"inside the wall", {0, 0, 1}, false},
        {"on the island", {25, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NavAgentId id = agents->Create({-6, 0, 1}, {.stoppingDistance = 0.5f});
        ASSERT_TRUE(agents->SetDestination(id, c.destination));
        // A point inside the wall is moved to the nearest mesh, which the agent can reach, so that
        // path counts as complete. The island has mesh of its own but no connection, so the path
        // stops short and is partial.
        EXPECT_EQ(agents->PathPartial(id), c.partial);
        const glm::vec3 end = agents->Corners(id).back();
        RunUntilStill(id);
        // Arrival is judged against the end of the path it could find.
        EXPECT_LE(agents->RemainingDistance(id), 0.5f);
        EXPECT_LE(glm::distance(agents->Position(id), end), 0.55f);
        EXPECT_GT(Clearance(wall, agents->Position(id)), 0.2f);
        agents->Destroy(id);
    }
}

TEST_F(NavAgentsTest, NoPathKeepsRemainingDistanceInfinite) {
    const NavAgentId id = agents->Create({-6, 0, 0});
    // A valid path first, so that the failed request below is seen to remove it instead of leaving
    // the agent on its old route.
    ASSERT_TRUE(agents->SetDestination(id, {6, 0, 0}));
    EXPECT_FALSE(agents->SetDestination(id, {500, 0, 500}));
    EXPECT_FALSE(agents->HasPath(id));
    EXPECT_FALSE(agents->PathPending(id));
    EXPECT_EQ(agents->RemainingDistance(id), NavAgents::kNoPath);
    const glm::vec3 before = agents->Position(id);
    agents->Update(kDt);
    EXPECT_EQ(agents->Position(id), before);
}

TEST_F(NavAgentsTest, AcceleratesUpToSpeedAndTurnsAtAngularSpeed) {
    const NavAgentId id = agents->Create({-8, 0, -9}, {.speed = 3, .acceleration = 6, .angularSpeed = 90});
    ASSERT_TRUE(agents->SetDestination(id, {-8, 0, 9}));  // straight along +z, the way it already faces
    agents->Update(0.1f);
    // 6 m/s² over 0.1 s gives 0.6 m/s. The limit of 3 m/s is reached after 0.5 s, well within the
    // next twenty steps, and the goal 18 m away is too far for braking to begin.
    EXPECT_NEAR(glm::length(agents->Velocity(id)), 0.6f, 1e-3f);
    for (int i = 0; i < 20; ++i) agents->Update(0.1f);
    EXPECT_NEAR(glm::length(agents->Velocity(id)), 3.0f, 1e-3f);
    EXPECT_NEAR(agents->Yaw(id), 0.0f, 1e-4f);

    // Turn to face +x: 90 deg/s gives 9 degrees per 0.1 s frame.
    ASSERT_TRUE(agents->SetDestination(id, {-2, 0, agents->Position(id).z}));
    agents->Update(0.1f);
    EXPECT_NEAR(agents->Yaw(id), glm::radians(9.0f), 1e-3f);
    // Eleven steps of 9 degrees would make 99, so this also checks that the turn ends at 90
    // instead of overshooting.
    for (int i = 0; i < 10; ++i) agents->Update(0.1f);
    EXPECT_NEAR(agents->Yaw(id), glm::half_pi<float>(), 1e-3f);
    const glm::vec3 forward = agents->Rotation(id) * glm::vec3(0, 0, 1);
    EXPECT_NEAR(forward.x, 1.0f, 1e-3f);
}

TEST_F(NavAgentsTest, StopResumeAndEnable) {
    const NavAgentId id = agents->Create({-6, 0, -8});
    ASSERT_TRUE(agents->SetDestination(id, {6, 0, -8}));
    agents->Update(kDt);
    agents->Stop(id);
    const glm::vec3 stoppedAt = agents->Position(id);
    const float remaining = agents->RemainingDistance(id);
    for (int i = 0; i < 10; ++i) agents->Update(kDt);
    EXPECT_EQ(agents->Position(id), stoppedAt);
    EXPECT_EQ(agents->Velocity(id), glm::vec3(0.0f));
    // Stopping keeps the path and its length, so Resume continues without a new SetDestination.
    EXPECT_EQ(agents->RemainingDistance(id), remaining);
    agents->Resume(id);
    agents->Update(kDt);
    EXPECT_GT(agents->Position(id).x, stoppedAt.x);

    // Disabled: keeps still and may be placed anywhere; enabling snaps it back onto the
    // mesh, clears the stop flag and re-plans from there.
    agents->Stop(id);
    agents->SetEnabled(id, false);
    agents->Warp(id, {-6, 3, -6});
    EXPECT_FALSE(agents->HasPath(id));
    // The destination given while disabled is kept and used once the agent is enabled; until then
    // Update does not move it.
    agents->SetDestination(id, {6, 0, -8});
    agents->Update(kDt);
    EXPECT_EQ(agents->Position(id), glm::vec3(-6, 3, -6));
    agents->SetEnabled(id, true);
    EXPECT_FALSE(agents->IsStopped(id));
    EXPECT_NEAR(agents->Position(id).y, 0.0f, 0.05f);
    ASSERT_TRUE(agents->HasPath(id));
    // The new path is a straight line. It passes x = -0.9 at about z = -6.85, beyond the wall's
    // end even with an agent radius of 0.4 added, which is z = -6.4.
    EXPECT_NEAR(agents->RemainingDistance(id), glm::distance(agents->Position(id), glm::vec3(6, 0, -8)), 0.1f);
}

TEST_F(NavAgentsTest, StaleIdsAreRejected) {
    const NavAgentId first = agents->Create({-6, 0, 0});
    agents->Destroy(first);
    const NavAgentId second = agents->Create({6, 0, 0});
    EXPECT_EQ(second.index, first.index);  // the slot is reused...
    EXPECT_FALSE(agents->IsValid(first));  // ...but the old id no longer reaches it
    EXPECT_TRUE(agents->IsValid(second));
    EXPECT_FALSE(agents->IsValid(NavAgentId{}));
    EXPECT_FALSE(agents->SetDestination(first, {0, 0, 5}));
    // Both calls must ignore the old id. If they went by the slot index alone, they would move or
    // remove the second agent, which the checks below would show.
    agents->Warp(first, {-3, 0, 0});
    agents->Destroy(first);
    EXPECT_EQ(agents->Count(), 1);
    EXPECT_NEAR(agents->Position(second).x, 6.0f, 1e-3f);
    EXPECT_FALSE(agents->HasPath(second));
}

}  // namespace
}  // namespace sw
