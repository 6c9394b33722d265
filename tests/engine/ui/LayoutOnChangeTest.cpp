// The UI lays out only when something it reads changed, and every such change is laid
// out in the frame it happens: a label's new text, a panel that swells, an element
// activated, a rect moved by code, a group's setting changed, the screen resized. Only
// the canvases whose tree changed are laid out.
#include <functional>
#include <string>

#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

namespace sw::test {

namespace {

// A panel with a row of three tabs and a label stretched across the panel's top.
struct Panel {
    RectTransform* panel;
    RectTransform* rowRect;
    HorizontalLayoutGroup* row;
    std::vector<RectTransform*> tabs;
    Text* label;
};

class LayoutOnChange : public UiWorld {
protected:
    Panel Build(Canvas* canvas = nullptr) {
        if (!canvas) canvas = MakeCanvas("Canvas");
        Panel p;
        p.panel = MakeRect("Panel", *canvas, {{0, 0}, {0, 0}, {0, 0}, {600, 300}, {100, 100}});
        RectTransform* row = MakeRect("Row", *p.panel, {{0, 0}, {1, 0}, {0, 0}, {0, 100}, {0, 0}});
        p.rowRect = row;
        p.row = row->gameObject().AddComponent<HorizontalLayoutGroup>();
        p.row->spacing = 10;
        for (const char* n : {"A", "B", "C"}) p.tabs.push_back(MakeRect(n, *row, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}}));
        p.label = MakeRect("Label", *p.panel, {{0, 1}, {1, 1}, {0.5f, 1}, {0, 60}, {0, 0}})->gameObject().AddComponent<Text>();
        p.label->text = "3 left";
        p.label->fontSize = 40;
        return p;
    }
    // The drawn text's horizontal extent.
    glm::vec2 TextSpan() {
        glm::vec2 span(1e9f, -1e9f);
        for (const auto& q : recorded().ui)
            if (q.text) span = {std::min(span.x, q.rect.x), std::max(span.y, q.rect.x + q.rect.width)};
        return span;
    }
};

TEST_F(LayoutOnChange, AQuietFrameLaysNothingOutAndEveryChangeIsLaidOutInItsFrame) {
    Panel p = Build();
    Frame();
    Frame();
    const uint64_t quiet = ui->layoutCount();
    Frame();
    EXPECT_EQ(ui->layoutCount(), quiet) << "nothing changed, nothing laid out";

    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> laidOut;  // true once the change shows
    };
    const Case cases[] = {
        {"the panel swells, so the row stretched across it widens",
         [&] { p.panel->SetSizeDelta({900, 300}); },
         [&] { return ScreenRect(*p.rowRect).z == 900; }},
        {"a tab deactivated leaves the row",
         [&] { p.tabs[0]->gameObject().SetActive(false); },
         [&] { return ScreenRect(*p.tabs[1]).x == 100; }},
        {"and activated again takes its place back",
         [&] { p.tabs[0]->gameObject().SetActive(true); },
         [&] { return ScreenRect(*p.tabs[1]).x == 100 + 110; }},
        {"a tab moved by code is put back in the row",
         [&] { p.tabs[2]->transform().SetLocalPosition({-500, -500, 0}); },
         [&] { return ScreenRect(*p.tabs[2]).x == 100 + 220; }},
        {"the row's spacing changed by code",
         [&] { p.row->spacing = 30; },
         [&] { return ScreenRect(*p.tabs[2]).x == 100 + 260; }},
        {"a tab's order among its siblings",
         [&] { p.tabs[2]->transform().SetAsFirstSibling(); },
         [&] { return ScreenRect(*p.tabs[2]).x == 100; }},
        {"the screen is resized (the canvas scales with its width)",
         [&] { SetScreen(540, 960); },
         [&] { return ScreenRect(*p.panel).x == 50; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = ui->layoutCount();
        Frame(c.change);
        EXPECT_TRUE(c.laidOut());
        EXPECT_GT(ui->layoutCount(), before);
        Frame();
        const uint64_t settled = ui->layoutCount();
        Frame();
        EXPECT_EQ(ui->layoutCount(), settled) << "laid out once per change, not from then on";
    }

    // A label's text needs no layout, but its new text is drawn in the frame it is set.
    const glm::vec2 shortText = TextSpan();
    Frame([&] { p.label->text = "12 left to deliver"; });
    const glm::vec2 longText = TextSpan();
    EXPECT_GT(longText.y - longText.x, shortText.y - shortText.x);
}

// Within a canvas a change lays out the subtree below it, from the object of the layout
// group around it when there is one; the canvas's other panel is left alone.
TEST_F(LayoutOnChange, AChangeLaysOutOnlyTheSubtreeBelowIt) {
    Canvas* canvas = MakeCanvas("Canvas");
    Panel p = Build(canvas);
    Build(canvas);
    Frame();
    Frame();
    struct Case {
        const char* what;
        std::function<void()> change;
        uint64_t rects;  // laid out
        std::function<bool()> shows;
    };
    const Case cases[] = {
        {"a tab moved by code: its row", [&] { p.tabs[1]->transform().SetLocalPosition({-500, -500, 0}); }, 4,
         [&] { return ScreenRect(*p.tabs[1]).x == 100 + 110; }},
        {"a tab resized: its row", [&] { p.tabs[0]->SetSizeDelta({150, 50}); }, 4,
         [&] { return ScreenRect(*p.tabs[1]).x == 100 + 160; }},
        {"the label resized: the label", [&] { p.label->rectTransform()->SetSizeDelta({0, 80}); }, 1,
         [&] { return ScreenRect(*p.label->rectTransform()).w == 80; }},
        {"the panel resized: the panel and all in it", [&] { p.panel->SetSizeDelta({900, 300}); }, 6,
         [&] { return ScreenRect(*p.rowRect).z == 900; }},
        {"the row moved and a tab deactivated", [&] {
             p.rowRect->SetAnchoredPosition({0, 20});
             p.tabs[2]->gameObject().SetActive(false);
         }, 3, [&] { return ScreenRect(*p.tabs[0]).y == 170; }},
        {"the screen resized: every active rect", [&] { SetScreen(540, 960); }, 12, [&] { return ScreenRect(*p.panel).x == 50; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = ui->rectsLaidOut();
        Frame(c.change);
        EXPECT_EQ(ui->rectsLaidOut() - before, c.rects);
        EXPECT_TRUE(c.shows());
    }
}

TEST_F(LayoutOnChange, OnlyTheCanvasesWhoseTreeChangedAreLaidOut) {
    Canvas* canvases[] = {MakeCanvas("A"), MakeCanvas("B", 1), MakeCanvas("C", 2)};
    Panel a = Build(canvases[0]), b = Build(canvases[1]);
    Build(canvases[2]);
    Frame();
    Frame();
    auto counts = [&] {
        std::vector<uint64_t> n;
        for (Canvas* c : canvases) n.push_back(c->layoutCount());
        return n;
    };
    // Runs a change and the frame after it (a destroy takes effect at the end of the
    // frame); returns which canvases were laid out meanwhile.
    auto laidOut = [&](const std::function<void()>& change) {
        const std::vector<uint64_t> before = counts();
        Frame(change);
        Frame();
        const std::vector<uint64_t> after = counts();
        std::vector<bool> which;
        for (size_t i = 0; i < after.size(); ++i) which.push_back(after[i] != before[i]);
        return which;
    };
    const std::vector<bool> onlyA = {true, false, false};

    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> shows;
    };
    const Case inA[] = {
        {"a panel swells", [&] { a.panel->SetSizeDelta({900, 300}); }, [&] { return ScreenRect(*a.rowRect).z == 900; }},
        {"a tab deactivated", [&] { a.tabs[0]->gameObject().SetActive(false); },
         [&] { return ScreenRect(*a.tabs[1]).x == 100; }},
        {"and activated again", [&] { a.tabs[0]->gameObject().SetActive(true); },
         [&] { return ScreenRect(*a.tabs[1]).x == 210; }},
        {"a tab moved by code", [&] { a.tabs[2]->transform().SetLocalPosition({-500, -500, 0}); },
         [&] { return ScreenRect(*a.tabs[2]).x == 320; }},
        {"the row's spacing", [&] { a.row->spacing = 30; }, [&] { return ScreenRect(*a.tabs[2]).x == 360; }},
        {"a tab's sibling order", [&] { a.tabs[2]->transform().SetAsFirstSibling(); },
         [&] { return ScreenRect(*a.tabs[2]).x == 100; }},
        {"an image added to a tab", [&] { a.tabs[1]->gameObject().AddComponent<UiImage>(); },
         [&] { return ScreenRect(*a.tabs[1]).x == 360; }},
        {"a tab destroyed", [&] { world.Destroy(&a.tabs[0]->gameObject()); },
         [&] { return ScreenRect(*a.tabs[1]).x == 230; }},
    };
    for (const Case& c : inA) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(laidOut(c.change), onlyA);
        EXPECT_TRUE(c.shows());
    }

    // A tab handed from A's row to B's: both rows are laid out again, C is left alone.
    RectTransform* moved = a.tabs[1];
    EXPECT_EQ(laidOut([&] { moved->transform().SetParent(&b.rowRect->transform(), false); }),
              (std::vector<bool>{true, true, false}));
    EXPECT_EQ(ScreenRect(*a.tabs[2]).x, 100) << "A's row closed up";
    EXPECT_EQ(ScreenRect(*moved).x, 100 + 3 * 110) << "B's row took it at its end";

    EXPECT_EQ(laidOut([&] { SetScreen(540, 960); }), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(ScreenRect(*b.panel).x, 50);
}

}  // namespace

}  // namespace sw::test
