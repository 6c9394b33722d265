/*
 * Checks that part lists turn into the right triangle meshes, and that model JSON is either read
 * into parts or refused with an exact message. The mesh tests pass primitives to BuildModel and
 * inspect its flat arrays, where vertices 3t to 3t+2 make up triangle t and parts follow one
 * another in list order. The JSON tests give parsed text to ReadValue or ReadAsset and compare the
 * resulting fields, or the text of the GameError thrown. The tests share no state, so their order
 * does not matter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/ValueReader.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/ModelBuilder.h"

namespace sw {
namespace {

using nlohmann::json;

// Moves the part off the origin and turns it about three axes, so a normal left unrotated or a
// centre taken as the origin would fail the shape checks.
Primitive Part(PrimitiveShape shape, glm::vec3 size, int segments = 8) {
    Primitive p;
    p.shape = shape;
    p.size = size;
    p.segments = segments;
    p.position = {1, 2, 3};
    p.rotation = {30, 45, 10};
    return p;
}

struct ShapeCase {
    PrimitiveShape shape;
    glm::vec3 size;
    int segments;
    int triangles;
};

class ModelBuilderShapes : public ::testing::TestWithParam<ShapeCase> {};

// Every shape: the expected triangle count, one normal per face shared by its three
// vertices, pointing away from the part's centre (so back-face culling keeps it).
TEST_P(ModelBuilderShapes, FlatClosedOutwardFaces) {
    const ShapeCase& c = GetParam();
    Primitive p = Part(c.shape, c.size, c.segments);
    EXPECT_EQ(PrimitiveTriangles(p), c.triangles);
    MeshData m = BuildModel({{p}});
    ASSERT_EQ(m.TriangleCount(), size_t(c.triangles));
    // An assertion, because the loop uses position indices on the normals and a shorter array
    // would be read past its end.
    ASSERT_EQ(m.normals.size(), m.positions.size());
    for (size_t t = 0; t < m.TriangleCount(); ++t) {
        glm::vec3 a = m.positions[t * 3], b = m.positions[t * 3 + 1], d = m.positions[t * 3 + 2];
        glm::vec3 n = m.normals[t * 3];
        EXPECT_EQ(n, m.normals[t * 3 + 1]);
        EXPECT_EQ(n, m.normals[t * 3 + 2]);
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
        EXPECT_GT(glm::dot(glm::cross(b - a, d - a), n), 0.0f) << "counter-clockwise seen from outside";
        // The vector from the part's position to the triangle's centroid must lean the same way as
        // the normal. This works because the shapes tested are convex and surround their position.
        EXPECT_GT(glm::dot(n, (a + b + d) / 3.0f - p.position), 0.0f) << "faces outward";
    }
}

// The counts for n segments: a cylinder has 2n side triangles and two caps of n-2, so 8 gives 16 +
// 12 = 28. A cone has n sides and one base of n-2, so 6 gives 6 + 4 = 10. The taller capsule adds
// a straight band of 2n = 16 to the 48 of its domes.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ModelBuilderShapes,
    ::testing::Values(ShapeCase{PrimitiveShape::Box, {1, 2, 3}, 8, 12},
                      ShapeCase{PrimitiveShape::Cylinder, {1, 2, 1}, 8, 28},
                      ShapeCase{PrimitiveShape::Cylinder, {1, 1, 1}, 3, 8},
                      ShapeCase{PrimitiveShape::Cone, {1, 1, 1}, 6, 10},
                      ShapeCase{PrimitiveShape::Sphere, {1, 1, 1}, 8, 48},
                      ShapeCase{PrimitiveShape::Capsule, {1, 3, 1}, 8, 64},
                      ShapeCase{PrimitiveShape::Capsule, {1, 1, 1}, 8, 48}));  // all dome, no straight part

TEST(ModelBuilder, PartsKeepTheirColourAndPlacement) {
    ModelDesc m;
    Primitive body;
    body.colour = {0.9f, 0.3f, 0.3f, 1};
    body.size = {2, 1, 2};
    body.position = {0, 0.5f, 0};
    Primitive top;
    top.shape = PrimitiveShape::Cone;
    top.colour = {1, 1, 1, 1};
    top.position = {0, 1.5f, 0};
    m.parts = {body, top};
    MeshData mesh = BuildModel(m);
    // The box gives 12 triangles and the cone 8 sides plus 6 for its base, so this also depends on
    // the default segment count.
    ASSERT_EQ(mesh.TriangleCount(), size_t(12 + 14));
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const glm::vec3& p : mesh.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
    // The body is 1 high around y = 0.5 and spans 0 to 1; the cone, of default size 1 around 1.5,
    // spans 1 to 2. The widest x is half of the body's width of 2.
    EXPECT_NEAR(lo.y, 0.0f, 1e-5f);
    EXPECT_NEAR(hi.y, 2.0f, 1e-5f);
    EXPECT_NEAR(hi.x, 1.0f, 1e-5f);
    EXPECT_EQ(mesh.colours.front(), body.colour);
    EXPECT_EQ(mesh.colours.back(), top.colour);
}

// A mapped part's faces carry its own coordinates (in metres, on the axes each face lies
// across), however it is turned; parts around it take 0, and a model with no mapped part
// has no coordinates at all (its textures are laid by world position).
TEST(ModelBuilder, AMappedPartCarriesItsOwnCoordinatesWhereverItIsTurned) {
    Primitive frame;
    frame.size = {2, 0.2f, 1.5f};
    Primitive belt;
    belt.mapped = true;
    belt.size = {1.6f, 0.1f, 1.2f};
    belt.position = {3, 0.3f, -1};
    belt.rotation = {0, 90, 0};  // its own x points along world -z
    Primitive roller = frame;
    EXPECT_TRUE(BuildModel({{frame, roller}}).uvs.empty());

    MeshData mesh = BuildModel({{frame, belt, roller}});
    ASSERT_EQ(mesh.uvs.size(), mesh.positions.size());
    // A box has 12 triangles of 3 vertices, 36 in all, so the belt, second in the list, owns
    // vertices 36 to 71.
    const size_t beltFrom = 36, beltTo = 72;
    for (size_t i = 0; i < mesh.uvs.size(); ++i)
        if (i < beltFrom || i >= beltTo) {
            ASSERT_EQ(mesh.uvs[i], glm::vec2(0.0f)) << "vertex " << i << " of an unmapped part";
        }
    glm::vec2 lo(1e9f), hi(-1e9f);
    int top = 0, side = 0;
    for (size_t i = beltFrom; i < beltTo; ++i) {
        const glm::vec3 d = mesh.positions[i] - belt.position;
        const glm::vec3& n = mesh.normals[i];
        if (n.y > 0.9f) {  // the top: its own x and z
            // The turn sends own x to world -z and own z to world x. The corner at own (0.8, 0.05,
            // 0.6) lies at d = (0.6, 0.05, -0.8), so its coordinates are (0.8, 0.6).
            EXPECT_NEAR(mesh.uvs[i].x, -d.z, 1e-5f);
            EXPECT_NEAR(mesh.uvs[i].y, d.x, 1e-5f);
            lo = glm::min(lo, mesh.uvs[i]), hi = glm::max(hi, mesh.uvs[i]);
            ++top;
        } else if (std::abs(n.z) > 0.9f) {  // an end, across its own x: its own z and y
            EXPECT_NEAR(mesh.uvs[i].x, d.x, 1e-5f);
            EXPECT_NEAR(mesh.uvs[i].y, d.y, 1e-5f);
            ++side;
        }
    }
    // One top face of two triangles and two ends of two each. Without these counts the checks
    // above could pass by matching no vertex.
    EXPECT_EQ(top, 6);
    EXPECT_EQ(side, 12);
    EXPECT_NEAR(hi.x - lo.x, 1.6f, 1e-5f) << "along the belt";
    EXPECT_NEAR(hi.y - lo.y, 1.2f, 1e-5f) << "across it";
}

TEST(ModelJson, ReadsPartsWithDefaults) {
    ModelDesc m{ReadValue<std::vector<Primitive>>(json::parse(R"([
        {"shape":"box","color":[1,0,0,0.5],"position":[1,2,3],"rotation":[0,90,0],"size":[2,2,2]},
        {"shape":"capsule","segments":12},
        {"shape":"sphere","color":[0.2,0.4,0.6]}])"))};
    ASSERT_EQ(m.parts.size(), 3u);
    EXPECT_EQ(m.parts[0].colour, glm::vec4(1, 0, 0, 0.5f));
    EXPECT_EQ(m.parts[0].position, glm::vec3(1, 2, 3));
    EXPECT_EQ(m.parts[0].rotation, glm::vec3(0, 90, 0));
    EXPECT_EQ(m.parts[1].shape, PrimitiveShape::Capsule);
    EXPECT_EQ(m.parts[1].segments, 12);
    // The capsule entry gives no size, so this is the default; likewise the three-number colour
    // below gets an alpha of 1.
    EXPECT_EQ(m.parts[1].size, glm::vec3(1));
    EXPECT_EQ(m.parts[2].colour, glm::vec4(0.2f, 0.4f, 0.6f, 1));
}

struct BadModel {
    const char* json;
    const char* message;  // a fragment the error must contain: the path and what was wrong
};

class ModelJsonErrors : public ::testing::TestWithParam<BadModel> {};

TEST_P(ModelJsonErrors, NameThePath) {
    ModelAsset model;
    try {
        ReadAsset(model, json::parse(GetParam().json));
        // Reached only when ReadAsset did not throw, so a bad model that is quietly accepted fails
        // here.
        FAIL() << "accepted " << GetParam().json;
    } catch (const GameError& e) {
        // Compares the whole text, so a change of wording in the reader needs the same change in
        // the table below.
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

// Paths count parts from 0, and errors about the asset as a whole carry no path. A misspelt field
// name is refused, not ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelJsonErrors,
    ::testing::Values(BadModel{R"([])", "expected an asset object, found an array of 0"},
                      BadModel{R"({})", R"(expected a "parts", found nothing)"},
                      BadModel{R"({"parts":[{"shape":"box"},{"shape":"pyramid"}]})",
                               R"(parts[1].shape: expected one of box, cylinder, cone, sphere, capsule, found "pyramid")"},
                      BadModel{R"({"parts":[{"color":[1,1,1]}]})", R"(parts[0]: expected a "shape", found nothing)"},
                      BadModel{R"({"parts":[{"shape":"box","color":[1,"x",1]}]})", "parts[0].color: expected [r, g, b, a], found an array of 3"},
                      BadModel{R"({"parts":[{"shape":"box","color":[1,1]}]})", "parts[0].color: expected [r, g, b, a], found an array of 2"},
                      BadModel{R"({"parts":[{"shape":"box","position":[0,0]}]})", "parts[0].position: expected [x, y, z], found an array of 2"},
                      BadModel{R"({"parts":[{"shape":"box","size":[1,-1,1]}]})", "parts[0].size: expected sizes of 0 or more, found [1, -1, 1]"},
                      BadModel{R"({"parts":[{"shape":"cone","segments":2}]})", "parts[0].segments: expected an int from 3 to 64, found 2"},
                      BadModel{R"({"parts":[{"shape":"box","colour":[1,1,1]}]})",
                               R"(parts[0].colour: expected a field of model part, found unknown field "colour")"}));

}  // namespace
}  // namespace sw
