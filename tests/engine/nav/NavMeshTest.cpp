/*
 * Builds navigation meshes from small levels and checks build errors, path finding, nearest-point
 * lookup and movement along the surface. Each test fills a NavMeshBuildInput, often starting from
 * FlatLevel, passes it to NavMesh::Build and queries the mesh it returns; a failed build gives
 * null and a reason. Expected positions follow from the mesh ending an agent radius, 0.4, away
 * from edges and obstacles. Tolerances are wide enough that the tests do not depend on the exact
 * corners chosen.
 */
#include "engine/nav/NavMesh.h"

#include <cmath>
#include <functional>
#include <limits>

#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/engine/nav/NavTestLevel.h"

namespace sw {
namespace {

using navtest::Clearance;
using navtest::FlatLevel;
using navtest::Ground;

// Smallest clearance from `obstacle` of any point along the path.
template <class Obstacle>
float MinClearance(const Obstacle& obstacle, const std::vector<glm::vec3>& corners) {
    // With fewer than two corners there is no segment to sample and the result stays infinite,
    // which would pass any lower bound. Callers should check the number of corners first.
    float best = std::numeric_limits<float>::infinity();
    for (size_t i = 1; i < corners.size(); ++i) {
        // Samples both ends and 99 points between them, so on a 10 m segment the points are 0.1 m
        // apart. Checking the corners alone would miss a segment that cuts through the obstacle.
        for (int k = 0; k <= 100; ++k) {
            const glm::vec3 p = glm::mix(corners[i - 1], corners[i], k / 100.0f);
            best = std::min(best, Clearance(obstacle, p));
        }
    }
    return best;
}

TEST(NavMeshBuild, FailsCleanlyOnBadInput) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(NavMeshBuildInput&, NavMeshSettings&)> setup;
        const char* reason;
    };
    // The reasons separate two stages: "no walkable ground" means that no ground was given, "no
    // walkable area" that ground was given but none of it is usable by the agent.
    const Case cases[] = {
        {"empty input", [](NavMeshBuildInput& in, NavMeshSettings&) { in = {}; }, "no walkable ground"},
        {"only obstacles",
         [](NavMeshBuildInput& in, NavMeshSettings&) {
             in = {};
             in.obstacleBoxes.push_back({});
         },
         "no walkable ground"},
        {"nan ground", [nan](NavMeshBuildInput& in, NavMeshSettings&) { in.groundBoxes[0].center.x = nan; },
         "non-finite"},
        {"zero cell size", [](NavMeshBuildInput&, NavMeshSettings& s) { s.cellSize = 0.0f; }, "cell size"},
        {"vertical slope limit", [](NavMeshBuildInput&, NavMeshSettings& s) { s.agentMaxSlope = 90.0f; }, "slope"},
        {"ground smaller than the agent",
         [](NavMeshBuildInput& in, NavMeshSettings&) { in.groundBoxes[0] = Ground(0, 0, 0.3f, 0.3f); },
         "no walkable area"},
        {"ground far too large", [](NavMeshBuildInput& in, NavMeshSettings&) { in.groundBoxes[0] = Ground(0, 0, 1e5f, 1e5f); },
         "too large"},
        {"only ground too steep",
         [](NavMeshBuildInput& in, NavMeshSettings&) {
             in = {};
             // Rises 7 m over 4 m along z, a slope of about 60 degrees.
             in.groundTriangles.push_back({{0, 0, 0}, {4, 0, 0}, {0, 7, 4}});
         },
         "no walkable area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a level and settings that are otherwise usable, so the failure
        // comes from the one thing its setup changes.
        NavMeshBuildInput in = FlatLevel();
        NavMeshSettings settings;
        c.setup(in, settings);
        std::string error;
        EXPECT_EQ(NavMesh::Build(in, settings, &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(NavMeshBuild, FailureWithoutErrorStringIsLogged) {
    ScopedLogCapture capture;
    // Without an error string the reason goes to the log, so the capture has to exist before Build
    // runs.
    EXPECT_EQ(NavMesh::Build({}, {}), nullptr);
    EXPECT_TRUE(capture.Contains("no walkable ground"));
}

// Ground given as triangles must be walkable whichever way they are wound.
TEST(NavMeshBuild, GroundTrianglesWalkableEitherWinding) {
    for (bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise ? "normal down" : "normal up");
        const glm::vec3 a{-5, 0, -5}, b{5, 0, -5}, c{5, 0, 5}, d{-5, 0, 5};
        NavMeshBuildInput in;
        // For a, b, c the cross product (b - a) x (c - a) is (10, 0, 0) x (10, 0, 10) = (0, -100,
        // 0), so this order faces down. Swapping the last two corners turns it up.
        if (clockwise) {
            in.groundTriangles = {{a, b, c}, {a, c, d}};
        } else {
            in.groundTriangles = {{a, c, b}, {a, d, c}};
        }
        std::string error;
        auto mesh = NavMesh::Build(in, {}, &error);
        ASSERT_NE(mesh, nullptr) << error;
        std::vector<glm::vec3> corners;
        // The route follows the diagonal that both triangles share, so they must have been joined
        // into one surface.
        ASSERT_TRUE(mesh->FindPath({-4, 0, -4}, {4, 0, 4}, corners));
        EXPECT_NEAR(glm::distance(corners.back(), glm::vec3(4, 0, 4)), 0.0f, 0.05f);
    }
}

TEST(NavMeshPath, BendsAroundObstacles) {
    NavObstacleBox wall{{0, 1, 0}, {1, 1, 4}, 0.0f};
    NavObstacleBox turned{{0, 1, 0}, {0.5f, 1, 4}, glm::radians(30.0f)};
    NavObstacleCylinder pillar{{0, 1, 0}, 2.5f, 1.0f};
    struct Case {
        const char* name;
        std::function<void(NavMeshBuildInput&)> add;
        std::function<float(const std::vector<glm::vec3>&)> clearance;
    };
    const Case cases[] = {
        {"box", [&](NavMeshBuildInput& in) { in.obstacleBoxes.push_back(wall); },
         [&](const auto& c) { return MinClearance(wall, c); }},
        {"turned box", [&](NavMeshBuildInput& in) { in.obstacleBoxes.push_back(turned); },
         [&](const auto& c) { return MinClearance(turned, c); }},
        {"cylinder", [&](NavMeshBuildInput& in) { in.obstacleCylinders.push_back(pillar); },
         [&](const auto& c) { return MinClearance(pillar, c); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshBuildInput in = FlatLevel();
        c.add(in);
        std::string error;
        auto mesh = NavMesh::Build(in, {}, &error);
        ASSERT_NE(mesh, nullptr) << error;
        std::vector<glm::vec3> corners;
        // Starts at the wrong value so that the test fails if FindPath does not write it.
        bool partial = true;
        // At z = 0.5 the route is off the centre line, so for the box and the cylinder one way
        // around is shorter than the other.
        ASSERT_TRUE(mesh->FindPath({-8, 0, 0.5f}, {8, 0, 0.5f}, corners, partial));
        EXPECT_FALSE(partial);
        // Two corners would be a straight line through the obstacle. This also makes sure that the
        // clearance below has segments to measure.
        ASSERT_GE(corners.size(), 3u);
        EXPECT_NEAR(corners.front().x, -8.0f, 0.05f);
        EXPECT_NEAR(corners.back().x, 8.0f, 0.05f);
        // The straight line is 16 m. For the box, the shortest way around passes (-1.4, 4.4) and
        // (1.4, 4.4), about 18.1 m.
        EXPECT_GT(NavMesh::PathLength(corners), 16.5f);
        // Kept roughly an agent radius away; never through the obstacle.
        EXPECT_GT(c.clearance(corners), 0.2f);
    }
}

TEST(NavMeshPath, UnreachableTargetLeadsToNearestReachablePoint) {
    NavMeshBuildInput in = FlatLevel(6.0f, 6.0f);
    const NavObstacleBox block{{0, 1, 0}, {2, 1, 2}, 0.0f};
    in.obstacleBoxes.push_back(block);
    in.groundBoxes.push_back(Ground(20.0f, 0.0f, 4.0f, 4.0f));                 // island across a gap
    // The top is at 0.5 + 1.0 = 1.5, the height used for the target on it.
    in.groundBoxes.push_back({{0.0f, 0.5f, 20.0f}, {4.0f, 1.0f, 4.0f}});       // platform too high to climb
    std::string error;
    auto mesh = NavMesh::Build(in, {}, &error);
    ASSERT_NE(mesh, nullptr) << error;

    struct Case {
        const char* name;
        glm::vec3 target;
        float nearestDistance;  // from the target to the closest point agents can reach
        bool partial;
    };
    // The mesh ends an agent radius (0.4) outside the block and inside the ground's edge.
    const Case cases[] = {
        {"inside an obstacle", {-0.5f, 0, 0}, 1.9f, false},
        {"deep inside an obstacle", {0, 0, 0}, 2.4f, false},
        {"on a separate island", {20, 0, 0}, 14.4f, true},
        {"on a platform too high", {0, 1.5f, 20}, std::hypot(14.4f, 1.5f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<glm::vec3> corners;
        // Set to the opposite of the expected value, so a call that leaves it untouched fails in
        // every case.
        bool partial = !c.partial;
        ASSERT_TRUE(mesh->FindPath({-5, 0, 0.3f}, c.target, corners, partial));
        EXPECT_EQ(partial, c.partial);
        const glm::vec3 end = corners.back();
        // The path has to end on the floor, not on top of the block or on the platform.
        EXPECT_NEAR(end.y, 0.0f, 0.05f);
        EXPECT_GT(Clearance(block, end), 0.2f);
        // From x = -0.5 the block's mesh edge is 2 + 0.4 - 0.5 = 1.9 away. The floor's mesh ends
        // at 6 - 0.4 = 5.6, so the island's centre is 20 - 5.6 = 14.4 away; the platform adds its
        // height of 1.5 to the same distance.
        EXPECT_NEAR(glm::distance(end, c.target), c.nearestDistance, 0.3f);
    }
}

TEST(NavMeshPath, FailsWhenEitherEndIsOffTheMesh) {
    auto mesh = NavMesh::Build(FlatLevel(), {});
    ASSERT_NE(mesh, nullptr);
    // Holds an old point so that the check below shows a failed search clearing the list, not just
    // leaving it alone.
    std::vector<glm::vec3> corners{{1, 2, 3}};
    EXPECT_FALSE(mesh->FindPath({0, 0, 0}, {500, 0, 0}, corners));
    EXPECT_TRUE(corners.empty());
    EXPECT_FALSE(mesh->FindPath({0, 50, 0}, {1, 0, 1}, corners));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN makes ordinary comparisons false, so it can slip past a plain range check; it has to be
    // refused like a point off the mesh.
    EXPECT_FALSE(mesh->FindPath({0, 0, 0}, {nan, 0, 0}, corners));
    glm::vec3 out;
    EXPECT_FALSE(mesh->FindNearestPoint({0, 50, 0}, out));
    EXPECT_FALSE(mesh->FindNearestPoint({nan, 0, 0}, out));
    // One metre above the floor is still within the default search range, and the answer lies
    // straight below.
    ASSERT_TRUE(mesh->FindNearestPoint({1, 1, 1}, out));
    EXPECT_NEAR(glm::distance(out, glm::vec3(1, 0, 1)), 0.0f, 0.05f);
}

TEST(NavMeshSurface, MoveAlongSurfaceStaysOnTheMesh) {
    NavMeshBuildInput in = FlatLevel(5.0f, 5.0f);
    const NavObstacleBox block{{0, 1, 0}, {1, 1, 1}, 0.0f};
    in.obstacleBoxes.push_back(block);
    auto mesh = NavMesh::Build(in, {});
    ASSERT_NE(mesh, nullptr);

    struct Case {
        const char* name;
        glm::vec3 from, to;
    };
    const Case cases[] = {
        {"into the obstacle", {-2, 0, 0.5f}, {0, 0, 0.5f}},
        {"diagonally into the obstacle", {-2, 0, -0.3f}, {0.5f, 0, 0.8f}},
        {"off the edge", {3, 0, 3}, {8, 0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::vec3 p = mesh->MoveAlongSurface(c.from, c.to);
        // The mesh stops 0.4 from the block, so a move aimed at its inside should end near that
        // line; 0.2 leaves room for coarse mesh edges.
        EXPECT_GT(Clearance(block, p), 0.2f);
        // The floor reaches 5 and its mesh 4.6, so 4.7 allows 0.1 of error.
        EXPECT_LE(std::abs(p.x), 4.7f);
        EXPECT_LE(std::abs(p.z), 4.7f);
        glm::vec3 onMesh;
        // The search box is only 0.05 wide sideways. With the default range, a point that had left
        // the mesh could be pulled back onto it and the error would go unseen.
        ASSERT_TRUE(mesh->FindNearestPoint(p, onMesh, {0.05f, 0.5f, 0.05f}));
        EXPECT_NEAR(glm::distance(onMesh, p), 0.0f, 0.05f);
    }
    // An unobstructed move arrives where it was aimed.
    const glm::vec3 free = mesh->MoveAlongSurface({-3, 0, -3}, {-3, 0, 3});
    EXPECT_NEAR(glm::distance(free, glm::vec3(-3, 0, 3)), 0.0f, 0.05f);
}

}  // namespace
}  // namespace sw
