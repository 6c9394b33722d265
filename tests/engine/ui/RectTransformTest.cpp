// Anchors, offsets and pivots against the screen rectangles they give, at the reference
// resolution and at other screens; Transform writes adopted by the rect; pad reset.
#include "tests/engine/ui/UiFixture.h"

namespace sw::test {
namespace {

struct RectCase {
    const char* name;
    int screenW, screenH;
    float match;
    RectSpec spec;
    glm::vec4 expected;  // x, y, width, height in screen pixels, origin bottom left
};

void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }

const RectSpec kCentred{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}};
const RectSpec kTopLeft{{0, 1}, {0, 1}, {0, 1}, {300, 120}, {50, -60}};
const RectSpec kStretchInset{{0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -60}, {0, 0}};
const RectSpec kBottomBar{{0, 0}, {1, 0}, {0.5f, 0}, {-100, 200}, {0, 40}};
const RectSpec kOffCentrePivot{{1, 0}, {1, 0}, {1, 0}, {150, 150}, {-30, 30}};

const RectCase kRects[] = {
    {"centred_at_reference", 1080, 1920, 0, kCentred, {440, 910, 200, 100}},
    {"top_left_at_reference", 1080, 1920, 0, kTopLeft, {50, 1740, 300, 120}},
    {"stretch_inset_at_reference", 1080, 1920, 0, kStretchInset, {20, 30, 1040, 1860}},
    {"bottom_bar_at_reference", 1080, 1920, 0, kBottomBar, {50, 40, 980, 200}},
    {"bottom_right_pivot_at_reference", 1080, 1920, 0, kOffCentrePivot, {900, 30, 150, 150}},
    // Half the reference: everything halves.
    {"centred_half_size", 540, 960, 0, kCentred, {220, 455, 100, 50}},
    {"top_left_half_size", 540, 960, 0, kTopLeft, {25, 870, 150, 60}},
    {"stretch_inset_half_size", 540, 960, 0, kStretchInset, {10, 15, 520, 930}},
    // A taller phone matched on width: same scale, the canvas grows upwards.
    {"centred_tall_match_width", 1080, 2400, 0, kCentred, {440, 1150, 200, 100}},
    {"top_left_tall_match_width", 1080, 2400, 0, kTopLeft, {50, 2220, 300, 120}},
    {"bottom_bar_tall_match_width", 1080, 2400, 0, kBottomBar, {50, 40, 980, 200}},
    // Matched on height: 1.25 pixels per unit, the canvas is 864 units wide.
    {"centred_tall_match_height", 1080, 2400, 1, kCentred, {415, 1137.5f, 250, 125}},
    {"bottom_bar_tall_match_height", 1080, 2400, 1, kBottomBar, {62.5f, 50, 955, 250}},
};

class RectTable : public UiWorld, public ::testing::WithParamInterface<RectCase> {};

TEST_P(RectTable, ScreenRectangle) {
    const RectCase& c = GetParam();
    SetScreen(c.screenW, c.screenH);
    Canvas* canvas = MakeCanvas("Canvas", 0, c.match);
    RectTransform* rt = MakeRect("R", *canvas, c.spec);
    Frame();
    const glm::vec4 r = ScreenRect(*rt);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], c.expected[i], 1e-3f) << "component " << i;
    // The Transform position is the pivot point in screen pixels.
    const glm::vec3 p = rt->transform().position();
    EXPECT_NEAR(p.x, c.expected.x + c.expected.z * c.spec.pivot.x, 1e-3f);
    EXPECT_NEAR(p.y, c.expected.y + c.expected.w * c.spec.pivot.y, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Table, RectTable, ::testing::ValuesIn(kRects),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(UiWorld, NestedRectsAnchorInTheirParentAndFollowAScreenResize) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* panel = MakeRect("Panel", *canvas, {{0, 1}, {0, 1}, {0, 1}, {400, 400}, {0, 0}});
    RectTransform* corner = MakeRect("Corner", *panel, {{1, 0}, {1, 0}, {1, 0}, {100, 50}, {0, 0}});
    RectTransform* fill = MakeRect("Fill", *panel, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}});
    Frame();
    EXPECT_EQ(ScreenRect(*corner), glm::vec4(300, 1520, 100, 50));
    EXPECT_EQ(ScreenRect(*fill), glm::vec4(10, 1530, 380, 380));

    SetScreen(540, 960);
    Frame();
    EXPECT_EQ(ScreenRect(*corner), glm::vec4(150, 760, 50, 25));
    EXPECT_EQ(ScreenRect(*fill), glm::vec4(5, 765, 190, 190));
}

TEST_F(UiWorld, SizeOffsetsAndAnchoredPositionStayConsistent) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* rt = MakeRect("R", *canvas, {{0.2f, 0.1f}, {0.6f, 0.3f}, {0.25f, 0.75f}, {40, 20}, {10, -5}});
    // offsetMin = anchoredPosition - sizeDelta * pivot; offsetMax = offsetMin + sizeDelta.
    EXPECT_EQ(rt->offsetMin(), glm::vec2(0, -20));
    EXPECT_EQ(rt->offsetMax(), glm::vec2(40, 0));

    rt->SetOffsetMin({-10, -30});  // keeps the opposite corner
    EXPECT_EQ(rt->offsetMax(), glm::vec2(40, 0));
    EXPECT_EQ(rt->sizeDelta(), glm::vec2(50, 30));
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(2.5f, -7.5f));

    rt->SetPivot({0.5f, 0.5f});  // a new pivot keeps size delta and anchored position
    EXPECT_EQ(rt->sizeDelta(), glm::vec2(50, 30));
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(2.5f, -7.5f));

    // The rect is the anchor area grown by the size delta: (0.4 * 1080 + 50, 0.2 * 1920 + 30).
    const Rect r = rt->rect();
    EXPECT_FLOAT_EQ(r.width, 482.0f);
    EXPECT_FLOAT_EQ(r.height, 414.0f);
    EXPECT_FLOAT_EQ(r.x, -241.0f);
}

TEST_F(UiWorld, CodeMovingTheTransformIsAdoptedAndResettingOffsetsRestoresTheRestRect) {
    for (glm::ivec2 screen : {glm::ivec2(1080, 1920), glm::ivec2(540, 960)}) {
        SCOPED_TRACE(screen.x);
        SetScreen(screen.x, screen.y);
        Canvas* canvas = MakeCanvas("Canvas");
        // The pad's rest place is the rectangle its anchors define (offsets zero).
        RectTransform* pad = MakeRect("Pad", *canvas, {{0.3f, 0.1f}, {0.7f, 0.3f}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
        RectTransform* handle = MakeRect("Handle", *pad, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {80, 80}, {0, 0}});
        Frame();
        const glm::vec4 rest = ScreenRect(*pad);
        const float s = float(screen.x) / 1080.0f;
        EXPECT_NEAR(rest.x, 324 * s, 1e-3f);
        EXPECT_NEAR(rest.w, 384 * s, 1e-3f);

        // Touch-down: the pad jumps under the finger (world position in pixels) and the
        // handle is placed in local units; later layouts keep both.
        pad->transform().SetPosition({200 * s, 1500 * s, 0});
        handle->transform().SetLocalPosition({30, 40, 0});
        Frame();
        Frame();
        EXPECT_NEAR(pad->transform().position().x, 200 * s, 1e-3f);
        EXPECT_NEAR(pad->transform().position().y, 1500 * s, 1e-3f);
        EXPECT_NEAR(ScreenRect(*pad).x, 200 * s - rest.z / 2, 1e-3f);
        EXPECT_EQ(glm::vec2(handle->transform().localPosition()), glm::vec2(30, 40));

        // Touch-up: offsets back to zero put the pad on its rest rect at once.
        pad->SetOffsetMin({0, 0});
        pad->SetOffsetMax({0, 0});
        EXPECT_EQ(ScreenRect(*pad), rest);
        Frame();
        EXPECT_EQ(ScreenRect(*pad), rest);

        // A move and a reset in the same frame, with no layout between: the reset wins.
        pad->transform().SetPosition({900 * s, 100 * s, 0});
        pad->SetOffsetMin({0, 0});
        pad->SetOffsetMax({0, 0});
        Frame();
        EXPECT_EQ(ScreenRect(*pad), rest);
        world.Destroy(&canvas->gameObject());
        Frame();
    }
}

}  // namespace
}  // namespace sw::test
