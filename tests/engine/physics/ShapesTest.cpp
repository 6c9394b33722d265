/*
 * Checks the shape maths on its own, without a physics world. Small builders make collider
 * descriptions and poses, MakeWorldShape combines the two into a world-space shape, and
 * ShapesOverlap compares two of those. A table runs through pairs of spheres, capsules and boxes
 * in both orders. Separate tests then look at the derived extents for tilted boxes, scaled
 * capsules and an unusable rotation.
 */
#include "engine/physics/Shapes.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

namespace sw {
namespace {

// Size is the full edge length, and center is an offset in the object's own space that turns along
// with it.
ColliderDesc Box(glm::vec3 size, glm::vec3 center = glm::vec3(0.0f)) {
    ColliderDesc d;
    d.shape = ShapeType::Box;
    d.size = size;
    d.center = center;
    return d;
}

ColliderDesc Sphere(float radius) {
    ColliderDesc d;
    d.shape = ShapeType::Sphere;
    d.radius = radius;
    return d;
}

// Height is measured over the caps: radius 0.5 and height 2 leave a straight part of 1.
ColliderDesc Capsule(float radius, float height) {
    ColliderDesc d;
    d.shape = ShapeType::Capsule;
    d.radius = radius;
    d.height = height;
    return d;
}

// Turns about the vertical axis only; tests that need a tilt build their pose themselves.
Pose At(glm::vec3 p, float yawDegrees = 0.0f, glm::vec3 scale = glm::vec3(1.0f)) {
    return {p, glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0)), scale};
}

struct OverlapCase {
    const char* name;
    ColliderDesc a;
    Pose poseA;
    ColliderDesc b;
    Pose poseB;
    bool overlap;
};

// Sides at -1 and 1 around its centre. Defined ahead of the table because the rows read it while
// they are being initialised.
const glm::vec3 kCube{2.0f};

const OverlapCase kCases[] = {
    {"sphere sphere apart", Sphere(0.5f), At({0, 0, 0}), Sphere(0.5f), At({1.2f, 0, 0}), false},
    {"sphere sphere overlapping", Sphere(0.5f), At({0, 0, 0}), Sphere(0.5f), At({0.6f, 0.6f, 0}), true},
    {"sphere sphere touching is not overlap", Sphere(0.5f), At({0, 0, 0}), Sphere(0.5f), At({1.0f, 0, 0}), false},
    {"sphere scaled by its object", Sphere(0.5f), At({0, 0, 0}, 0, glm::vec3(2)), Sphere(0.5f), At({1.4f, 0, 0}), true},
    // Near a corner the bounds overlap but the shapes may not.
    {"sphere box near corner", Sphere(0.5f), At({1.3f, 0, 1.3f}), Box(kCube), At({0, 0, 0}), true},
    {"sphere box past corner", Sphere(0.5f), At({1.4f, 0, 1.4f}), Box(kCube), At({0, 0, 0}), false},
    {"sphere above box", Sphere(0.5f), At({0, 1.4f, 0}), Box(kCube), At({0, 0, 0}), true},
    {"sphere clear above box", Sphere(0.5f), At({0, 1.6f, 0}), Box(kCube), At({0, 0, 0}), false},
    {"sphere inside box", Sphere(0.1f), At({0.2f, 0, 0}), Box(kCube), At({0, 0, 0}), true},
    {"capsule side of sphere", Capsule(0.5f, 2), At({0, 0, 0}), Sphere(0.5f), At({0.9f, 0.3f, 0}), true},
    {"capsule cap under sphere", Capsule(0.5f, 2), At({0, 0, 0}), Sphere(0.5f), At({0, 1.4f, 0}), true},
    {"capsule clear under sphere", Capsule(0.5f, 2), At({0, 0, 0}), Sphere(0.5f), At({0, 1.6f, 0}), false},
    {"capsules stacked apart", Capsule(0.5f, 2), At({0, 0, 0}), Capsule(0.5f, 2), At({0, 2.1f, 0}), false},
    {"capsules stacked overlapping", Capsule(0.5f, 2), At({0, 0, 0}), Capsule(0.5f, 2), At({0, 1.9f, 0}), true},
    {"capsules side by side", Capsule(0.5f, 2), At({0, 0, 0}), Capsule(0.5f, 3), At({0.99f, 0.8f, 0}), true},
    {"capsule short of box face", Capsule(0.5f, 2), At({1.6f, 0, 0}), Box(kCube), At({0, 0, 0}), false},
    {"capsule reaches turned box corner", Capsule(0.5f, 2), At({1.6f, 0, 0}), Box(kCube), At({0, 0, 0}, 45), true},
    {"capsule cap over box edge", Capsule(0.5f, 2), At({1.2f, 1.6f, 0}), Box(kCube), At({0, 0, 0}), true},
    {"boxes overlapping", Box(kCube), At({0, 0, 0}), Box(kCube), At({1.9f, 0, 0}), true},
    {"boxes touching", Box(kCube), At({0, 0, 0}), Box(kCube), At({2.0f, 0, 0}), false},
    {"boxes stacked touching", Box(kCube), At({0, 0, 0}), Box(kCube), At({0.5f, 2.0f, 0}), false},
    {"boxes stacked overlapping", Box(kCube), At({0, 0, 0}), Box(kCube), At({0.5f, 1.9f, 0}), true},
    // Two diamonds whose bounds overlap while their facing edges stay apart.
    {"turned boxes apart", Box(kCube), At({0, 0, 0}, 45), Box(kCube), At({1.5f, 0, 1.5f}, 45), false},
    {"turned boxes overlapping", Box(kCube), At({0, 0, 0}, 45), Box(kCube), At({1.4f, 0, 1.4f}, 45), true},
    {"turned box against upright box", Box(kCube), At({0, 0, 0}, 45), Box(kCube), At({2.3f, 0, 0}), true},
    // The centre offset turns with the object: +x becomes -z after a quarter turn.
    {"offset box turned onto sphere", Box(kCube, {2, 0, 0}), At({0, 0, 0}, 90), Sphere(0.5f), At({0, 0, -2}), true},
    {"offset box turned away from sphere", Box(kCube, {2, 0, 0}), At({0, 0, 0}, 90), Sphere(0.5f), At({2, 0, 0}), false},
};

class ShapeOverlap : public testing::TestWithParam<OverlapCase> {};

TEST_P(ShapeOverlap, MatchesTable) {
    const OverlapCase& c = GetParam();
    const WorldShape a = MakeWorldShape(c.a, c.poseA);
    const WorldShape b = MakeWorldShape(c.b, c.poseB);
    // Mixed pairs such as sphere and box are listed in one order only; swapping the arguments
    // covers the other.
    EXPECT_EQ(ShapesOverlap(a, b), c.overlap) << c.name;
    EXPECT_EQ(ShapesOverlap(b, a), c.overlap) << c.name << " (swapped)";
}

INSTANTIATE_TEST_SUITE_P(Table, ShapeOverlap, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OverlapCase>& testInfo) {
                             std::string name = testInfo.param.name;
                             for (char& ch : name) {
                                 // Test names may hold only letters, digits and underscores, so
                                 // "boxes touching" becomes "boxes_touching". Two rows must
                                 // therefore not differ in punctuation alone. The cast is needed
                                 // because isalnum is undefined for negative char values.
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

TEST(MakeWorldShape, TiltedBoxKeepsItsFootprint) {
    // A plank 4 long in x, tipped up a quarter turn about z, stands 4 tall and 0.2 wide.
    const Pose tipped{{0, 0, 0}, glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1)), glm::vec3(1)};
    const WorldShape plank = MakeWorldShape(Box({4.0f, 0.2f, 1.0f}), tipped);
    // The half extents 2, 0.1 and 0.5 have x and y swapped by the quarter turn about z.
    EXPECT_NEAR(plank.halfExtents.x, 0.1f, 1e-5f);
    EXPECT_NEAR(plank.halfExtents.y, 2.0f, 1e-5f);
    EXPECT_NEAR(plank.halfExtents.z, 0.5f, 1e-5f);
    // The sphere reaches in to x = 0.5 and the tipped plank ends at 0.1. Lying flat, the plank
    // would have reached 2 and touched it.
    EXPECT_FALSE(ShapesOverlap(plank, MakeWorldShape(Sphere(0.5f), At({1, 0, 0}))));
    EXPECT_TRUE(ShapesOverlap(plank, MakeWorldShape(Sphere(0.5f), At({0, 1.8f, 0}))));
}

TEST(MakeWorldShape, CapsuleStaysVerticalAndScalesWithItsObject) {
    // Tipped a quarter turn about x, which must not lay the capsule down; only the scale may take
    // effect.
    const Pose lying{{0, 0, 0}, glm::angleAxis(glm::half_pi<float>(), glm::vec3(1, 0, 0)), {2, 3, 1}};
    const WorldShape s = MakeWorldShape(Capsule(0.5f, 2.0f), lying);
    // 0.5 times the larger of the x and z scales, 2 and 1.
    EXPECT_FLOAT_EQ(s.radius, 1.0f);        // largest horizontal scale
    // The height of 2 is scaled by 3, and half of 6 less the radius of 1 leaves 2. Adding the cap
    // back gives the upper bound of 3 checked below.
    EXPECT_FLOAT_EQ(s.halfSegment, 2.0f);   // height 6, minus the caps
    const Aabb b = s.Bounds();
    EXPECT_FLOAT_EQ(b.max.y, 3.0f);
    EXPECT_FLOAT_EQ(b.max.x, 1.0f);
    // Shorter than its diameter: a sphere.
    EXPECT_FLOAT_EQ(MakeWorldShape(Capsule(0.5f, 0.5f), Pose{}).halfSegment, 0.0f);
}

TEST(MakeWorldShape, DegenerateRotationIsIdentity) {
    // A quaternion of zero length cannot be normalised without dividing by zero. The shape must
    // come out unturned, with its position and size intact, and free of NaN.
    const WorldShape s = MakeWorldShape(Box(kCube), Pose{{1, 2, 3}, glm::quat(0, 0, 0, 0), glm::vec3(1)});
    EXPECT_EQ(s.center, glm::vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(s.halfExtents.x, 1.0f);
    EXPECT_FLOAT_EQ(s.axisX.x, 1.0f);
}

}  // namespace
}  // namespace sw
