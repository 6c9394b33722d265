// A UI kept from frame to frame shows every change in the frame it is made, exactly as
// the same UI drawn afresh would, whether the change came through a setter, a public
// field written directly, layout, a parent, or the screen; and a UI at rest makes
// nothing again.
#include <algorithm>
#include <functional>
#include <string>

#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

namespace sw::test {
namespace {

// Everything a frame handed the renderer from the UI.
struct Picture {
    std::vector<FrameQueue::UiQuad> ui;
    std::vector<FrameQueue::WorldSprite> sprites;
    std::vector<FrameQueue::WorldText> texts;
    std::vector<GlyphQuad> glyphs;
};

// Floats are compared exactly in these helpers, with no tolerance: a kept drawing has to repeat
// the very values a fresh one produces, not come close to them.
bool Same(const UiRect& a, const UiRect& b) { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; }
bool Same(const UiFill& a, const UiFill& b) { return a.mode == b.mode && a.amount == b.amount && a.origin == b.origin; }

// The first difference between two pictures, or "" when they are the same.
std::string Difference(const Picture& a, const Picture& b) {
    // Each list's size is compared before its elements, so the loop that follows can index both
    // pictures with the same i. A quad missing or added is reported here as two counts rather than
    // as a mismatch at some later index.
    if (a.ui.size() != b.ui.size()) return "screen quads: " + std::to_string(a.ui.size()) + " vs " + std::to_string(b.ui.size());
    for (size_t i = 0; i < a.ui.size(); ++i) {
        const FrameQueue::UiQuad &p = a.ui[i], &q = b.ui[i];
        if (!Same(p.rect, q.rect) || p.uv != q.uv || p.colour != q.colour || p.texture != q.texture ||
            !Same(p.fill, q.fill) || p.text != q.text)
            return "screen quad " + std::to_string(i);
    }
    // The world lists are compared apart from the screen quads, since a world-space canvas is
    // recorded in lists of its own. Moving or turning such a canvas has to show up here.
    if (a.sprites.size() != b.sprites.size()) return "world sprites";
    for (size_t i = 0; i < a.sprites.size(); ++i) {
        const FrameQueue::WorldSprite &p = a.sprites[i], &q = b.sprites[i];
        if (p.world != q.world || p.size != q.size || p.uv != q.uv || p.colour != q.colour || p.texture != q.texture ||
            !Same(p.fill, q.fill))
            return "world sprite " + std::to_string(i);
    }
    if (a.texts.size() != b.texts.size()) return "world texts";
    for (size_t i = 0; i < a.texts.size(); ++i) {
        const FrameQueue::WorldText &p = a.texts[i], &q = b.texts[i];
        if (p.position != q.position || p.rotation != q.rotation || p.colour != q.colour || p.glyphCount != q.glyphCount)
            return "world text " + std::to_string(i);
    }
    // The glyphs need their own comparison because the text entries hold only a count. Changing
    // the sign from "12" to "11" leaves position, rotation, colour and the count of two as they
    // were, so only the glyph quads can tell the two pictures apart.
    if (a.glyphs.size() != b.glyphs.size()) return "world glyphs";
    for (size_t i = 0; i < a.glyphs.size(); ++i) {
        const GlyphQuad &p = a.glyphs[i], &q = b.glyphs[i];
        if (p.x0 != q.x0 || p.y0 != q.y0 || p.x1 != q.x1 || p.y1 != q.y1 || p.u0 != q.u0 || p.v0 != q.v0)
            return "world glyph " + std::to_string(i);
    }
    return "";
}

// Builds one screen-space canvas and one world-space canvas, and keeps pointers to the parts the
// tests change.
class KeptDrawing : public UiWorld {
protected:
    // The first test finds the backdrop's quad by this exact colour, so nothing else drawn on the
    // screen may use it and no tint may reach it.
    static constexpr glm::vec4 kBackdrop{0.1f, 0.2f, 0.3f, 1.0f};  // stretched over the whole canvas

    void SetUp() override {
        UiWorld::SetUp();
        box = Sprite("rounded_box", 64, {16, 16, 16, 16});
        dot = Sprite("circle", 32);
        ring = Sprite("ring", 32);
        canvas = MakeCanvas("Canvas");
        MakeImage("Backdrop", *canvas, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, kBackdrop);
        panel = MakeImage("Panel", *canvas, {{0, 0}, {0, 0}, {0, 0}, {600, 300}, {100, 100}});
        panel->sprite = box.get();
        // Anchored to both sides of the panel with no size delta in x, the row is as wide as the
        // panel, 600 units, and follows it when it is resized.
        RectTransform* row = MakeRect("Row", *panel, {{0, 0}, {1, 0}, {0, 0}, {0, 100}, {0, 0}});
        group = row->gameObject().AddComponent<HorizontalLayoutGroup>();
        group->spacing = 10;
        for (const char* n : {"A", "B"}) {
            // The layout group places the tabs, so their own anchored positions do not last. With
            // the panel at x = 100 and a spacing of 10, A starts at 100 and B at 100 + 100 + 10 =
            // 210.
            UiImage* tab = MakeImage(n, *row, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}});
            tab->sprite = dot.get();
            tabs.push_back(tab);
        }
        // The width is the panel's plus the size delta: 600 - 40 = 560, starting 20 in from the
        // left, which leaves 20 on the right too. Widening the panel to 800 makes the bar 760.
        bar = MakeImage("Bar", *panel, {{0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {-40, 30}, {20, 0}}, {0, 1, 0, 1});
        bar->fillMethod = FillMethod::Horizontal;
        bar->fillAmount = 0.5f;
        label = MakeRect("Label", *panel, {{0, 1}, {1, 1}, {0.5f, 1}, {0, 60}, {0, 0}})->gameObject().AddComponent<Text>();
        label->text = "3 left";

        GameObject* sign = world.CreateObject("Sign");
        signRect = sign->AddComponent<RectTransform>();
        // Sizes on this canvas are world units rather than pixels, hence the small numbers here,
        // on the icon and in the font size.
        signRect->SetSizeDelta({2, 1});
        sign->AddComponent<Canvas>()->renderMode = CanvasRenderMode::WorldSpace;
        signIcon = MakeImage("Icon", *signRect, {{0, 0}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}});
        signText = MakeRect("Count", *signRect, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}})->gameObject().AddComponent<Text>();
        signText->text = "12";
        signText->fontSize = 0.4f;
    }

    // Returns a picture with vectors of its own, so one taken before a change can still be
    // compared after later frames have been recorded.
    Picture Shown() {
        return {recorded().ui, recorded().worldSprites, recorded().worldTexts, recorded().worldGlyphs};
    }

    // The images are given raw pointers to these sprites, so the fixture has to hold them for as
    // long as frames are drawn.
    std::shared_ptr<SpriteAsset> box, dot, ring;  // made once the recipes are registered
    Canvas* canvas = nullptr;
    UiImage* panel = nullptr;
    UiImage* bar = nullptr;
    HorizontalLayoutGroup* group = nullptr;
    std::vector<UiImage*> tabs;
    Text* label = nullptr;
    RectTransform* signRect = nullptr;
    UiImage* signIcon = nullptr;
    Text* signText = nullptr;
};

TEST_F(KeptDrawing, EveryChangeShowsInItsFrameAsInAFreshDrawing) {
    // The first case reads Shown() before it draws anything, so a recorded frame must already
    // exist.
    Frame();
    Frame();
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases run in order on the same UI and are not undone, so each starts from what the
    // earlier ones left. The screen is resized before the canvas is matched to its height for that
    // reason: at 1080 x 1920 both scales are 1 and the match would change nothing, while at 800 x
    // 1280 the width gives 800 / 1080 = 0.74 and the height 1280 / 1920 = 0.67.
    const Case cases[] = {
        {"a colour written", [&] { tabs[0]->color = {1, 0, 0, 1}; }},
        {"alpha to nothing", [&] { bar->color.a = 0.0f; }},
        {"and back", [&] { bar->color.a = 1.0f; }},
        {"a tint", [&] { panel->SetTint({0.5f, 0.5f, 0.5f, 1}); }},
        {"a fill amount written", [&] { bar->fillAmount = 0.8f; }},
        {"a fill from the other side", [&] { bar->fillOrigin = 1; }},
        {"a text", [&] { label->text = "2 left"; }},
        {"a font size", [&] { label->fontSize = 60.0f; }},
        {"an alignment", [&] { label->alignment = TextAnchor::MiddleRight; }},
        {"a sprite", [&] { tabs[1]->sprite = ring.get(); }},
        {"no sprite", [&] { tabs[1]->sprite = nullptr; }},
        {"a sprite kept to its aspect", [&] { tabs[0]->preserveAspect = true; }},
        {"an image disabled", [&] { tabs[0]->SetEnabled(false); }},
        {"and enabled", [&] { tabs[0]->SetEnabled(true); }},
        {"an object deactivated", [&] { bar->gameObject().SetActive(false); }},
        {"and activated", [&] { bar->gameObject().SetActive(true); }},
        {"a rect moved by layout", [&] { group->spacing = 40; }},
        {"a parent resized, stretching what is anchored to it", [&] { panel->rectTransform()->SetSizeDelta({800, 300}); }},
        {"a parent moved", [&] { panel->transform().SetLocalPosition({300, 500, 0}); }},
        {"a parent scaled", [&] { panel->transform().SetLocalScale({0.5f, 0.5f, 1}); }},
        {"the screen resized", [&] { SetScreen(800, 1280); }},
        {"the canvas matched to the screen's height", [&] { canvas->matchWidthOrHeight = 1.0f; }},
        {"a world canvas moved", [&] { signRect->transform().SetPosition({1, 2, 3}); }},
        {"a world canvas turned", [&] { signRect->transform().SetRotation(glm::quat(glm::vec3(0, 0.5f, 0))); }},
        {"a world text", [&] { signText->text = "11"; }},
        {"a world image's colour", [&] { signIcon->color = {0, 0, 1, 1}; }},
        {"a world image's fill", [&] { signIcon->fillMethod = FillMethod::Vertical; signIcon->fillAmount = 0.3f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture before = Shown();
        c.change();
        Frame();
        const Picture kept = Shown();
        // Without this check a change that drew nothing new would pass, because the kept and the
        // fresh picture would agree on the old state.
        EXPECT_NE(Difference(kept, before), "") << "the change shows at all";
        // Layout and rects, kept too, still stretch the backdrop over the whole screen.
        const auto backdrop = std::find_if(kept.ui.begin(), kept.ui.end(), [](const auto& q) { return q.colour == kBackdrop; });
        // Stops the test when no quad has the colour, as the next line dereferences the iterator.
        ASSERT_NE(backdrop, kept.ui.end());
        EXPECT_TRUE(Same(backdrop->rect, UiRect{0, 0, float(input->ScreenWidth()), float(input->ScreenHeight())}));
        // Drops the kept drawings so that the next frame makes them again from the same state. The
        // case after this one then starts from fresh drawings, so a stale one cannot carry over
        // into it.
        ui->ForgetDrawings();
        Frame();
        EXPECT_EQ(Difference(kept, Shown()), "") << "kept and fresh differ";
    }
}

TEST_F(KeptDrawing, AUiAtRestMakesNothingAgainAndHandsTheRendererNothingNew) {
    Frame();
    Frame();
    // Shows that there is a UI on the screen at all; with nothing drawn, the zero counts below
    // would prove nothing.
    EXPECT_GT(recorded().ui.size(), 10u);
    Frame();
    EXPECT_EQ(ui->LastDrawWork().remade, 0u);
    EXPECT_FALSE(ui->LastDrawWork().quadsSet);
    // One change makes one graphic again.
    tabs[1]->color = {0, 0, 1, 1};
    // The colour was written straight to the field with no setter called, so the frame itself has
    // to notice the difference.
    Frame();
    EXPECT_EQ(ui->LastDrawWork().remade, 1u);
    EXPECT_TRUE(ui->LastDrawWork().quadsSet);
    // A world canvas changing leaves the screen-space quads alone.
    signIcon->color = {1, 0, 0, 1};
    Frame();
    EXPECT_EQ(ui->LastDrawWork().remade, 1u);
    EXPECT_FALSE(ui->LastDrawWork().quadsSet);
    // The count is for the last frame alone, not a running total: it falls back to zero once the
    // icon's new colour has been drawn.
    Frame();
    EXPECT_EQ(ui->LastDrawWork().remade, 0u);
}

}  // namespace
}  // namespace sw::test
