// What the canvases submit to the renderer: rects in top-left pixels, fill amounts and
// modes, nine-slices clipped by a fill, draw order, and what is not drawn at all.
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

namespace sw::test {
namespace {

// One row of the fill table: the first three fields are written to the image, and the last is the
// mode the submitted quad must carry.
struct FillCase {
    FillMethod method;
    float amount;
    int origin;
    FillMode mode;
};

// A single image serves every row, so a row has to overwrite method, amount and origin together; a
// field left out would keep the value of the row before.
TEST_F(UiWorld, FillAmountsAndModesReachTheRenderer) {
    Canvas* canvas = MakeCanvas("Canvas");
    // Bottom-left origin 100..500 x 200..260 becomes top-left y = 1920 - 260.
    UiImage* bar = MakeImage("Bar", *canvas, {{0, 0}, {0, 0}, {0, 0}, {400, 60}, {100, 200}}, {1, 0, 0, 1});
    const FillCase cases[] = {{FillMethod::Horizontal, 0.6f, 0, FillMode::Horizontal},
                              {FillMethod::Horizontal, 0.25f, 1, FillMode::Horizontal},
                              {FillMethod::Vertical, 0.5f, 1, FillMode::Vertical},
                              {FillMethod::Radial360, 0.75f, 2, FillMode::Radial},
                              {FillMethod::None, 0.3f, 0, FillMode::None}};
    for (const FillCase& c : cases) {
        bar->fillMethod = c.method;
        bar->fillAmount = c.amount;
        bar->fillOrigin = c.origin;
        Frame();
        // Asserts rather than expects, because indexing an empty list on the next line would be
        // undefined.
        ASSERT_EQ(recorded().ui.size(), 1u);
        const FrameQueue::UiQuad& q = recorded().ui[0];
        EXPECT_EQ(q.fill.mode, c.mode);
        // The None row sets 0.3 on the image yet expects 1: without a fill method the amount is
        // ignored and the quad goes out whole.
        EXPECT_FLOAT_EQ(q.fill.amount, c.mode == FillMode::None ? 1.0f : c.amount);
        EXPECT_EQ(q.fill.origin, c.origin);
        EXPECT_FLOAT_EQ(q.rect.x, 100);
        EXPECT_FLOAT_EQ(q.rect.y, 1660);
        EXPECT_FLOAT_EQ(q.rect.width, 400);
        EXPECT_FLOAT_EQ(q.rect.height, 60);
        EXPECT_EQ(q.colour, glm::vec4(1, 0, 0, 1));
    }
    // The last row left the method at None, where an amount of 0 would have no effect, so a real
    // method has to be set first.
    bar->fillMethod = FillMethod::Horizontal;
    bar->fillAmount = 0.0f;  // an empty bar draws nothing
    Frame();
    EXPECT_TRUE(recorded().ui.empty());
}

// The slice borders are 16 of the sprite's 64 pixels, hence the corner uv of 16 / 64 = 0.25.
// Pieces are expected row by row from the top left: quads[0] is the corner and quads[1] the
// stretched piece beside it.
TEST_F(UiWorld, ASlicedBarKeepsItsCornersAndAFillClipsItsPieces) {
    auto sprite = Sprite("rounded_box", 64, {16, 16, 16, 16});
    // The second pass halves both screen sides to 540 x 960, so expected pixel sizes halve while
    // uv values stay the same.
    for (float s : {1.0f, 0.5f}) {
        SCOPED_TRACE(s);
        SetScreen(int(1080 * s), int(1920 * s));
        Canvas* canvas = MakeCanvas("Canvas");
        UiImage* bar = MakeImage("Bar", *canvas, {{0, 0}, {0, 0}, {0, 0}, {400, 60}, {100, 200}});
        bar->sprite = sprite.get();
        Frame();
        // This reference stays usable after the second Frame() because the recorder assigns new
        // contents to the same vector.
        auto& quads = recorded().ui;
        ASSERT_EQ(quads.size(), 9u);
        // The top-left corner keeps its size (at the canvas scale) and the whole corner of
        // the sprite, whatever the scale.
        EXPECT_FLOAT_EQ(quads[0].rect.width, 16 * s);
        EXPECT_FLOAT_EQ(quads[0].uv.z, 0.25f);
        EXPECT_FLOAT_EQ(quads[0].uv.w, 0.25f);
        EXPECT_FLOAT_EQ(quads[1].rect.width, (400 - 32) * s);

        bar->fillMethod = FillMethod::Horizontal;
        bar->fillAmount = 0.6f;
        Frame();
        // The furthest right edge over the pieces shows where the fill cut them: 0.6 of 400 units
        // is 240, so the edge lies at 100 + 240 = 340 pixels, or 170 at half scale.
        float right = 0;
        for (const auto& q : quads) right = std::max(right, q.rect.x + q.rect.width);
        EXPECT_FLOAT_EQ(right, (100 + 240) * s);
        // Columns span 0..16, 16..384 and 384..400 units. A cut at 240 lies inside the second,
        // leaving two columns of three rows.
        EXPECT_EQ(quads.size(), 6u) << "the right-hand column is cut away";
        // The middle column is cut at 240 of its 368 units, and so is its uv range.
        EXPECT_NEAR(quads[1].uv.z, 0.25f + 0.5f * (240.0f - 16.0f) / 368.0f, 1e-5f);
        // Without this the first bar would still be drawn in the second pass, and the count of
        // nine would fail.
        world.Destroy(&canvas->gameObject());
        Frame();
    }
}

// The canvases are created in the reverse of their sorting order, so creation order cannot produce
// the expected result. Colours identify the images: red parent, green child, blue on the upper
// canvas.
TEST_F(UiWorld, DrawOrderFollowsCanvasesThenHierarchyAndSkipsHiddenGraphics) {
    Canvas* top = MakeCanvas("Top", 1);
    Canvas* base = MakeCanvas("Base", 0);
    const RectSpec spot{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10}, {0, 0}};
    MakeImage("OnTop", *top, spot, {0, 0, 1, 1});
    UiImage* parent = MakeImage("Parent", *base, spot, {1, 0, 0, 1});
    MakeImage("Child", *parent, spot, {0, 1, 0, 1});
    // This and the next two images cover three separate reasons for not drawing: zero alpha, an
    // inactive object and a disabled component. The last two keep the default white, so either one
    // leaking through would add a white entry.
    MakeImage("Invisible", *base, spot, {1, 1, 1, 0});
    MakeImage("Inactive", *base, spot)->gameObject().SetActive(false);
    MakeImage("Disabled", *base, spot)->SetEnabled(false);
    Frame();
    std::vector<glm::vec4> colours;
    for (const auto& q : recorded().ui) colours.push_back(q.colour);
    EXPECT_EQ(colours, (std::vector<glm::vec4>{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}));
}

TEST_F(UiWorld, TextIsDrawnInItsRectAtTheCanvasScale) {
    SetScreen(540, 960);
    Canvas* canvas = MakeCanvas("Canvas");
    // Anchors spanning the full width with a size delta of 0 make the rect as wide as the canvas.
    // Its 200 units of height hang from the top edge and become 100 pixels at half scale, which
    // puts the centre at (270, 50).
    auto* text = MakeRect("Title", *canvas, {{0, 1}, {1, 1}, {0.5f, 1}, {0, 200}, {0, 0}})
                     ->gameObject()
                     .AddComponent<Text>();
    text->text = "Workshop";
    text->fontSize = 80;
    text->alignment = TextAnchor::MiddleCenter;
    Frame();
    auto& quads = recorded().ui;
    ASSERT_FALSE(quads.empty());
    // The bounds start inverted so that the first quad replaces all four.
    float lo = 1e9f, hi = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const auto& q : quads) {
        EXPECT_TRUE(q.text);
        lo = std::min(lo, q.rect.x);
        hi = std::max(hi, q.rect.x + q.rect.width);
        top = std::min(top, q.rect.y);
        bottom = std::max(bottom, q.rect.y + q.rect.height);
    }
    EXPECT_NEAR((lo + hi) * 0.5f, 270.0f, 6.0f) << "centred across the screen";
    EXPECT_NEAR((top + bottom) * 0.5f, 50.0f, 12.0f) << "centred in the top 100 pixels";
    // The font is 40 pixels high on this screen; 60 leaves room for ascenders and descenders but
    // not for text drawn at 80.
    EXPECT_LT(bottom - top, 60.0f) << "80 units at half scale";
}

TEST_F(UiWorld, WorldSpaceCanvasesDrawTheirImagesInTheWorld) {
    GameObject* panel = world.CreateObject("Panel");
    auto* rt = panel->AddComponent<RectTransform>();
    rt->SetSizeDelta({2, 1});
    panel->AddComponent<Canvas>()->renderMode = CanvasRenderMode::WorldSpace;
    panel->transform().SetPosition({2, 3, 4});  // world-space canvases stay where they are put
    // Worked through: the panel is 2 x 1 around (2, 3, 4), so its bottom-left corner is (1, 2.5,
    // 4), and half of the icon's 0.5 size puts its centre at (1.25, 2.75, 4).
    UiImage* icon = MakeImage("Icon", *rt, {{0, 0}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}});
    icon->fillMethod = FillMethod::Radial360;
    icon->fillAmount = 0.5f;
    Frame();
    // The same image component goes to a different list here: a world-space canvas must leave the
    // screen quads empty.
    EXPECT_TRUE(recorded().ui.empty());
    ASSERT_EQ(recorded().worldSprites.size(), 1u);
    const auto& s = recorded().worldSprites[0];
    EXPECT_EQ(s.size, glm::vec2(0.5f));
    // The icon's bottom-left corner is the panel's: its centre is a quarter unit in.
    EXPECT_EQ(glm::vec3(s.world[3]), glm::vec3(2 - 1 + 0.25f, 3 - 0.5f + 0.25f, 4));
    EXPECT_EQ(s.fill.mode, FillMode::Radial);
    EXPECT_FLOAT_EQ(s.fill.amount, 0.5f);
}

}  // namespace
}  // namespace sw::test
