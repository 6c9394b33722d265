/*
 * Exercises the renderer's bookkeeping without a graphics device, then the shapes of generated
 * images. Each renderer test makes its own NullRenderer, creates resources through handles, and
 * reads the outcome back from statistics, submitted counts, lookups or the captured log. Where
 * drawing is tested, the calls go between BeginFrame and EndFrame and the counters are read after
 * EndFrame. The image test needs no renderer and samples the pixel arrays directly.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/render/ModelBuilder.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/ProceduralTextures.h"

namespace sw {
namespace {

MeshData UnitBox() {
    ModelDesc m;
    // A default part is a box, and the triangle counts below rely on its 12 triangles.
    m.parts.push_back({});
    return BuildModel(m);
}

TEST(NullRenderer, BatchesIdenticalPairsAndSkipsDestroyedResources) {
    NullRenderer r;
    MeshHandle box = r.CreateMesh(UnitBox());
    MeshHandle other = r.CreateMesh(UnitBox());
    MaterialHandle a = r.CreateMaterial({});
    MaterialHandle b = r.CreateMaterial({});
    const DrawFlags noShadow{false, {}};
    FrameView facing;  // the origin in view
    facing.cameraPosition = {0, 0, 5};

    r.BeginFrame(facing);
    for (int i = 0; i < 1000; ++i) r.DrawMesh(box, a, glm::mat4(1), noShadow);
    // Odd i draws box and even i draws other, five times each. Merging only neighbouring draws
    // would give 1 + 10 = 11 calls; grouping by mesh and material gives 3.
    for (int i = 0; i < 10; ++i) r.DrawMesh(i % 2 ? box : other, b, glm::mat4(1), noShadow);  // interleaved
    r.EndFrame();
    EXPECT_EQ(r.Stats().draw_calls, 3);
    EXPECT_EQ(r.Stats().triangles, 1010 * 12);
    EXPECT_EQ(r.Submitted().meshes, 1010);

    r.DestroyMesh(other);
    r.DestroyMaterial(a);
    // The counters start again with each frame. Draws through dead handles are dropped without an
    // exception, leaving one live pair: 1 call and 12 triangles.
    r.BeginFrame(facing);
    r.DrawMesh(box, a, glm::mat4(1), noShadow);      // material gone
    r.DrawMesh(other, b, glm::mat4(1), noShadow);    // mesh gone
    r.DrawMesh(box, b, glm::mat4(1), noShadow);
    r.EndFrame();
    EXPECT_EQ(r.Stats().draw_calls, 1);
    EXPECT_EQ(r.Stats().triangles, 12);
}

TEST(NullRenderer, StaleHandlesNeverReachAReusedSlot) {
    NullRenderer r;
    MeshHandle first = r.CreateMesh(UnitBox());
    r.DestroyMesh(first);
    // Both handles end up with the same index yet only one is valid, so code must not identify a
    // mesh by index alone.
    MeshHandle second = r.CreateMesh(UnitBox());
    EXPECT_EQ(second.index, first.index);  // the slot is reused...
    EXPECT_FALSE(r.IsValid(first));        // ...but the old handle stays dead
    EXPECT_TRUE(r.IsValid(second));
    r.DestroyMesh(first);                  // destroying through a stale handle is a no-op
    EXPECT_TRUE(r.IsValid(second));
    EXPECT_FALSE(r.IsValid(MeshHandle{}));

    MaterialHandle m = r.CreateMaterial({});
    r.DestroyMaterial(m);
    // Unlike drawing, which skips a dead material, editing has to return a reference and so throws
    // for destroyed and empty handles alike.
    EXPECT_THROW(r.EditMaterial(m), std::invalid_argument);
    EXPECT_THROW(r.EditMaterial({}), std::invalid_argument);
}

TEST(NullRenderer, ClonedMaterialIsIndependent) {
    NullRenderer r;
    MaterialDesc desc;
    desc.colour = {0.2f, 0.4f, 0.6f, 1};
    MaterialHandle shared = r.CreateMaterial(desc);
    MaterialHandle own = r.CloneMaterial(shared);
    ASSERT_TRUE(r.IsValid(own));
    // The edit goes through the returned reference straight into the renderer's copy, so a clone
    // sharing storage with its source would change both.
    r.EditMaterial(own).colour = {1, 0, 0, 1};
    EXPECT_EQ(r.FindMaterial(shared)->colour, desc.colour);
    EXPECT_EQ(r.FindMaterial(own)->colour, glm::vec4(1, 0, 0, 1));
    // Cloning an empty handle yields an empty handle, not an exception.
    EXPECT_TRUE(r.CloneMaterial({}).IsEmpty());
}

TEST(NullRenderer, RefusesBrokenMeshAndTextureData) {
    NullRenderer r;
    ScopedLogCapture log;
    MeshData outOfRange;
    outOfRange.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Three positions allow indices 0 to 2, so 3 is the first one out of range.
    outOfRange.indices = {0, 1, 3};
    EXPECT_TRUE(r.CreateMesh(outOfRange).IsEmpty());
    EXPECT_TRUE(log.Contains("index 3 is out of range"));

    MeshData mismatched = UnitBox();
    // One colour fewer than there are positions: the per-vertex arrays must match in length.
    mismatched.colours.pop_back();
    EXPECT_TRUE(r.CreateMesh(mismatched).IsEmpty());

    MeshData partial;
    // Two vertices cannot form a whole triangle.
    partial.positions = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_TRUE(r.CreateMesh(partial).IsEmpty());

    MeshHandle good = r.CreateMesh(UnitBox());
    EXPECT_FALSE(r.UpdateMesh(good, outOfRange));
    EXPECT_EQ(r.FindMesh(good)->triangles, 12) << "a refused update keeps the old mesh";

    EXPECT_TRUE(r.CreateTexture(0, 4, nullptr, false, false).IsEmpty());
    // A 4 by 4 RGBA image needs 4 * 4 * 4 = 64 bytes, and this one holds 10.
    Image wrong{4, 4, std::vector<uint8_t>(10)};
    EXPECT_TRUE(r.CreateTexture(wrong, false, false).IsEmpty());
    EXPECT_FALSE(r.CreateTexture(MakeCircle(8), false, true).IsEmpty());

    // A missing file gives an empty handle and a log entry, so callers must check the handle.
    EXPECT_TRUE(r.LoadTexture("/nonexistent/snow.png").IsEmpty());
    EXPECT_TRUE(log.Contains("cannot load texture /nonexistent/snow.png"));
}

TEST(NullRenderer, MeasuresTextWithoutAGpu) {
    NullRenderer r;
    glm::vec2 one = r.MeasureText("Gifts", 20);
    ASSERT_GT(one.x, 20);
    // Width scales with text size; the tolerance leaves room for small differences between sizes.
    EXPECT_NEAR(r.MeasureText("Gifts", 40).x, one.x * 2, 0.5f);
    EXPECT_GT(r.MeasureText("Gifts!", 20).x, one.x);
    glm::vec2 two = r.MeasureText("Gifts\nFood", 20);
    // Height depends on the number of lines, not on which letters they hold.
    EXPECT_NEAR(two.y, one.y * 2, 0.01f);
    EXPECT_EQ(r.MeasureText("", 20), glm::vec2(0));
    // Malformed UTF-8 measures as replacement glyphs rather than reading past the end.
    EXPECT_GT(r.MeasureText(std::string("ab\xE2\x82"), 20).x, r.MeasureText("ab", 20).x);

    r.BeginFrame({});
    r.DrawUiText("Level 3", {0, 0, 200, 40}, 24, glm::vec4(1));
    r.DrawUiRect({0, 0, 10, 10}, glm::vec4(1), {}, {0, 0, 1, 1}, {FillMode::Radial, 0.0f, 0});  // empty fill
    r.EndFrame();
    // "Level 3" has seven characters, but the space makes no quad, which leaves six.
    EXPECT_EQ(r.Submitted().uiQuads, 6) << "one quad per visible glyph, none for the empty fill";
}

TEST(ProceduralTextures, SpritesAndGroundHaveTheirShape) {
    Image disc = MakeSoftDisc(32);
    // Alpha of pixel (x, y) is at (y * width + x) * 4 + 3, so this is the centre and index 3 is
    // the top-left corner.
    EXPECT_EQ(disc.rgba[(16 * 32 + 16) * 4 + 3], 255);
    EXPECT_EQ(disc.rgba[3], 0);
    Image ring = MakeRing(32, 4);
    EXPECT_EQ(ring.rgba[(16 * 32 + 16) * 4 + 3], 0) << "hollow centre";
    EXPECT_EQ(ring.rgba[(16 * 32 + 2) * 4 + 3], 255);
    Image box = MakeRoundedBox(40, 20, 8);
    EXPECT_EQ(box.rgba[3], 0) << "rounded corner";
    EXPECT_EQ(box.rgba[(10 * 40 + 20) * 4 + 3], 255);

    // The ground tiles: its opposite edges match as closely as neighbouring texels do.
    Image snow = MakeNoise(64, NoiseLook{1, 4, glm::vec3(246, 250, 255) / 255.0f, 0.045f, 0.035f, glm::vec3(6, 3, 0) / 255.0f});
    int worstSeam = 0;
    for (int y = 0; y < 64; ++y) {
        const uint8_t* left = &snow.rgba[size_t(y) * 64 * 4];
        const uint8_t* right = &snow.rgba[(size_t(y) * 64 + 63) * 4];
        // Compares the blue of column 0 with that of column 63 in every row and keeps the largest
        // gap, so one bad row is enough to fail.
        worstSeam = std::max(worstSeam, std::abs(int(left[2]) - int(right[2])));
    }
    EXPECT_LT(worstSeam, 12);
    for (Glyph glyph : {Glyph::Star, Glyph::Arrow, Glyph::Check, Glyph::Plus, Glyph::Gear, Glyph::Speaker, Glyph::SpeakerOff,
                        Glyph::Vibrate, Glyph::VibrateOff}) {
        Image img = MakeGlyph(glyph, 32);
        int covered = 0;
        // Starting at 3 and stepping by 4 visits alpha values only, counting pixels more than half
        // opaque.
        for (size_t i = 3; i < img.rgba.size(); i += 4) covered += img.rgba[i] > 128;
        // Of 1024 pixels, more than 102 and fewer than 921 must be covered, which catches a glyph
        // that comes out blank or as a solid square.
        EXPECT_GT(covered, 32 * 32 / 10) << "glyph " << int(glyph);
        EXPECT_LT(covered, 32 * 32 * 9 / 10) << "glyph " << int(glyph);
    }
}

}  // namespace
}  // namespace sw
