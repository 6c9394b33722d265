/*
 * Moves a capsule character through solids with MoveCharacter and checks where it ends up. The
 * call takes a start position and a wanted motion and returns the position reached; the walking
 * helper feeds that back as the collider's pose and as the start of the next step. The cases cover
 * sliding along walls, corners and pillars, long single moves, things that must not block, a
 * caller's constraint and refused input.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/physics/PhysicsWorld.h"

namespace sw {
namespace {

constexpr float kRadius = 0.5f;

// A capsule character standing on the ground (its feet at the object's origin) in a world
// of solids the test adds.
class CharacterSlide : public testing::Test {
protected:
    PhysicsWorld world{2.0f};
    // Declared after world because its initialiser calls it; members are initialised in order of
    // declaration.
    BodyId body = world.CreateBody();
    ColliderId character;

    void SetUp() override {
        ColliderDesc d;
        d.shape = ShapeType::Capsule;
        d.radius = kRadius;
        d.height = 2.0f;
        // Half the height up, so the object's origin is at the feet.
        d.center = {0, 1, 0};
        d.body = body;
        character = world.CreateCollider(d);
    }

    ColliderId Solid(ShapeType shape, glm::vec3 at, glm::vec3 size, float yawDegrees = 0.0f) {
        ColliderDesc d;
        d.shape = shape;
        d.size = size;
        // One size describes every shape: for a capsule, {1, 3, 1} means radius 0.5 and height 3.
        d.radius = size.x * 0.5f;
        d.height = size.y;
        const ColliderId id = world.CreateCollider(d);
        world.SetPose(id, at, glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0)), glm::vec3(1));
        return id;
    }

    // Walks in steps the way a frame loop would, calling back after each step.
    template <class Check>
    glm::vec3 Walk(glm::vec3 from, glm::vec3 stepDelta, int steps, Check check) {
        glm::vec3 p = from;
        for (int i = 0; i < steps; ++i) {
            p = world.MoveCharacter(character, p, stepDelta);
            world.SetPose(character, p, {1, 0, 0, 0}, glm::vec3(1));
            check(p);
        }
        return p;
    }
};

TEST_F(CharacterSlide, DiagonalIntoAWallSlidesAlongItAndNeverCrosses) {
    Solid(ShapeType::Box, {2.1f, 1, 0}, {0.2f, 2, 40});  // face at x = 2
    // A failed assertion leaves only the lambda, not the test, so the walk goes on and each bad
    // step is reported.
    const glm::vec3 end = Walk({0, 0, 0}, {0.1f, 0, 0.1f}, 100, [](glm::vec3 p) {
        ASSERT_LE(p.x, 2.0f - kRadius + 1e-3f);
    });
    // Wall face at 2 less the radius of 0.5. Along the wall, 100 steps of 0.1 must add up to the
    // full 10 m.
    EXPECT_NEAR(end.x, 1.5f, 1e-3f);
    EXPECT_NEAR(end.z, 10.0f, 1e-3f);  // the along-wall part of the motion is kept
    EXPECT_EQ(end.y, 0.0f);
}

TEST_F(CharacterSlide, OneLongMoveStopsAtThinWalls) {
    struct Case {
        const char* name;
        glm::vec3 size;
    } cases[] = {{"thin", {0.05f, 2, 10}}, {"zero thickness", {0.0f, 2, 10}}};
    for (const Case& c : cases) {
        const ColliderId wall = Solid(ShapeType::Box, {2, 1, 0}, c.size);
        // Start and goal are both clear of the wall, so testing the end position alone would miss
        // it. The stop is at 2 - 0.025 - 0.5 = 1.475 for the thin wall and 1.5 for the one without
        // thickness.
        const glm::vec3 p = world.MoveCharacter(character, {0, 0, 0}, {8, 0, 0});
        EXPECT_NEAR(p.x, 2.0f - c.size.x * 0.5f - kRadius, 1e-3f) << c.name;
        // Removed so that the next case meets only its own wall.
        world.DestroyCollider(wall);
    }
}

TEST_F(CharacterSlide, TurnedWallKeepsTheCharacterOnItsSide) {
    // A long wall through the origin's neighbourhood, turned 30 degrees.
    const ColliderId wall = Solid(ShapeType::Box, {3, 1, 0}, {0.3f, 2, 30}, 30.0f);
    const WorldShape& s = world.Shape(wall);
    const glm::vec2 normal = s.axisX;
    // Measured from the wall's middle along its thin axis; the start gives about -2.6. Staying
    // below -(0.15 + 0.5) = -0.65 keeps the whole radius off the near face.
    auto signedDistance = [&](glm::vec3 p) {
        return glm::dot(glm::vec2(p.x - s.center.x, p.z - s.center.z), normal);
    };
    Walk({0, 0, 0}, {0.12f, 0, 0.05f}, 80, [&](glm::vec3 p) {
        ASSERT_LE(signedDistance(p), -(0.15f + kRadius) + 1e-3f);
    });
}

TEST_F(CharacterSlide, CornerStopsBothWays) {
    Solid(ShapeType::Box, {2.5f, 1, 0}, {1, 2, 10});
    Solid(ShapeType::Box, {0, 1, 2.5f}, {10, 2, 1});
    // The faces are at x = 2 and z = 2, and the walk asks for 6 m each way. Being pushed out of
    // one wall must not leave the character inside the other.
    const glm::vec3 end = Walk({0, 0, 0}, {0.2f, 0, 0.2f}, 30, [](glm::vec3) {});
    EXPECT_NEAR(end.x, 1.5f, 1e-3f);
    EXPECT_NEAR(end.z, 1.5f, 1e-3f);
}

TEST_F(CharacterSlide, GoesRoundAPillar) {
    // Set 0.4 off the line of walking, so contact has a sideways part that leads round it. Both
    // radii are 0.5, hence the minimum of 1 m between centres.
    const ColliderId pillar = Solid(ShapeType::Capsule, {2, 0.5f, 0.4f}, {1, 3, 1});
    const glm::vec2 c{world.Shape(pillar).center.x, world.Shape(pillar).center.z};
    const glm::vec3 end = Walk({0, 0, 0}, {0.1f, 0, 0}, 50, [&](glm::vec3 p) {
        ASSERT_GE(glm::length(glm::vec2(p.x, p.z) - c), 2 * kRadius - 1e-3f);
    });
    EXPECT_GT(end.x, 3.0f);  // pushed sideways until it got past
}

TEST_F(CharacterSlide, PassesThroughWhatDoesNotBlock) {
    ColliderDesc trigger;
    trigger.isTrigger = true;
    trigger.size = {1, 2, 4};
    world.SetPose(world.CreateCollider(trigger), {1, 1, 0}, {1, 0, 0, 0}, glm::vec3(1));
    const ColliderId off = Solid(ShapeType::Box, {2, 1, 0}, {0.5f, 2, 4});
    world.SetEnabled(off, false);
    ColliderDesc own;  // another collider of the character's own body
    own.body = body;
    world.SetPose(world.CreateCollider(own), {3, 1, 0}, {1, 0, 0, 0}, glm::vec3(1));
    Solid(ShapeType::Box, {0, -0.49f, 0}, {40, 1, 40});  // the floor, its top just above the feet
    // The capsule's straight part runs from y = 0.5 to 1.5. The floor ends at 0.01 and the ceiling
    // begins at 3.1, so neither reaches it.
    Solid(ShapeType::Box, {4, 3.6f, 0}, {2, 1, 4});      // a ceiling clear of the straight part

    const glm::vec3 end = world.MoveCharacter(character, {0, 0, 0}, {5, 0, 0});
    EXPECT_NEAR(end.x, 5.0f, 1e-5f);
    EXPECT_NEAR(end.z, 0.0f, 1e-5f);
}

TEST_F(CharacterSlide, ConstrainHasTheLastWord) {
    int calls = 0;
    const auto onNavmesh = [&](glm::vec3 p) {
        ++calls;
        p.z = std::min(p.z, 0.3f);
        p.y = 0.25f;  // the walkable surface's height
        return p;
    };
    // The callback's answer must stand as the final position: z stays clamped at 0.3 and y is
    // lifted to 0.25, while x still gets its full metre.
    const glm::vec3 end = world.MoveCharacter(character, {0, 0, 0}, {1, 0, 1}, onNavmesh);
    EXPECT_GE(calls, 2);  // once per sub-step
    EXPECT_FLOAT_EQ(end.z, 0.3f);
    EXPECT_FLOAT_EQ(end.y, 0.25f);
    EXPECT_NEAR(end.x, 1.0f, 1e-5f);
}

TEST_F(CharacterSlide, StartingInsideASolidIsPushedOut) {
    Solid(ShapeType::Box, {0.3f, 1, 0}, {2, 2, 2});
    const glm::vec3 p = world.MoveCharacter(character, {0, 0, 0}, {0, 0, 0});
    // The box spans x from -0.7 to 1.3 and z from -1 to 1, so the side at -0.7 is nearest and the
    // result is -1.2. A zero motion must still resolve the overlap.
    EXPECT_NEAR(p.x, 0.3f - 1.0f - kRadius, 1e-3f);  // out through the nearest side
}

TEST_F(CharacterSlide, RefusesBoxesAndStaleIds) {
    const ColliderId box = Solid(ShapeType::Box, {5, 0, 5}, {1, 1, 1});
    // Only capsules can be moved as characters; below, the id of a destroyed collider is refused
    // in the same way.
    EXPECT_THROW(world.MoveCharacter(box, {}, {1, 0, 0}), std::invalid_argument);
    world.DestroyCollider(character);
    EXPECT_THROW(world.MoveCharacter(character, {}, {1, 0, 0}), std::invalid_argument);
}

}  // namespace
}  // namespace sw
