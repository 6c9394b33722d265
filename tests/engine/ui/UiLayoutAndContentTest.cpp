// Layout groups and the aspect-ratio fitter; a UI scene authored in JSON, loaded through
// content with sprites, bindings by object path and the touch surface.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/ui/RatioFitter.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/PointerEvents.h"
#include "tests/engine/ui/UiFixture.h"

namespace sw::test {

namespace {

namespace fs = std::filesystem;

// Anchored to the parent's centre at offset 0, so children made from it would all overlap there.
// Any other position read back in the layout tests was set by the group.
const RectSpec kTab{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}};

// One row goes through four layouts. Each stage changes the group or its children and then steps a
// frame before reading positions, since the expected rects are those after the layout has run.
TEST_F(UiWorld, HorizontalGroupPlacesActiveChildrenInOrder) {
    Canvas* canvas = MakeCanvas("Canvas");
    // Anchor and pivot at the top left put the row's left edge at x = 0 and its top at y = 1920,
    // so the expected numbers need no further offset.
    RectTransform* row = MakeRect("Row", *canvas, {{0, 1}, {0, 1}, {0, 1}, {600, 100}, {0, 0}});
    auto* group = row->gameObject().AddComponent<HorizontalLayoutGroup>();
    group->spacing = 10;
    group->padding.left = 20;
    group->padding.top = 5;
    std::vector<RectTransform*> tabs;
    for (const char* n : {"Gift1", "Food", "GoldBar"}) tabs.push_back(MakeRect(n, *row, kTab));
    Frame();
    // Collects left edges of active tabs only. The length of the result therefore also shows how
    // many tabs took part.
    auto xs = [&] {
        std::vector<float> v;
        for (RectTransform* t : tabs)
            if (t->gameObject().activeSelf()) v.push_back(ScreenRect(*t).x);
        return v;
    };
    // Padding 20 places the first tab; each following one is 100 wide plus 10 spacing further on:
    // 20, 130, 240.
    EXPECT_EQ(xs(), (std::vector<float>{20, 130, 240}));
    EXPECT_EQ(ScreenRect(*tabs[0]).y, 1920 - 5 - 50);

    tabs[1]->gameObject().SetActive(false);  // an inactive tab leaves the row
    Frame();
    // GoldBar moves up into the place Food had, with no gap left behind.
    EXPECT_EQ(xs(), (std::vector<float>{20, 130}));

    // Controlled and expanded: children without a preferred size share the row equally.
    tabs[1]->gameObject().SetActive(true);
    group->padding = {};
    group->childAlignment = TextAnchor::MiddleCenter;
    // Expanding hands the row's spare width to the children, while controlling lets the group
    // write their sizes. The stage after this one keeps the first and drops the second.
    group->childForceExpandWidth = true;
    group->childControlWidth = true;
    group->childControlHeight = true;
    group->childForceExpandHeight = true;
    Frame();
    // Two gaps of 10 leave 580 units for three tabs, about 193.33 each, so the left edges fall at
    // 0, 203.33 and 406.67.
    const float share = (600.0f - 2 * 10) / 3;
    const std::vector<float> got = xs();
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], i * (share + 10), 1e-3f);
    EXPECT_NEAR(ScreenRect(*tabs[2]).z, share, 1e-3f);
    EXPECT_EQ(ScreenRect(*tabs[2]).w, 100) << "height fills the row";

    // Not controlled but expanded and centred: each child sits centred in its share.
    group->childControlWidth = false;
    // The controlled stage has overwritten the sizes. Without this reset the tabs would still fill
    // their shares and the centring would not show.
    for (RectTransform* t : tabs) t->SetSizeDelta({100, 50});
    Frame();
    // The second share starts at 203.33, and a tab of 100 leaves 93.33 spare, half of it on the
    // left: x = 250.
    EXPECT_NEAR(xs()[1], share + 10 + (share - 100) / 2, 1e-3f);
}

TEST_F(UiWorld, VerticalGroupStacksDownwardsFromTheTop) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* column = MakeRect("Column", *canvas, {{0, 0}, {0, 0}, {0, 0}, {200, 500}, {0, 0}});
    auto* group = column->gameObject().AddComponent<VerticalLayoutGroup>();
    group->spacing = 20;
    group->childAlignment = TextAnchor::UpperCenter;
    RectTransform* a = MakeRect("A", *column, kTab);
    RectTransform* b = MakeRect("B", *column, kTab);
    Frame();
    // The column's top is at 500, so A's bottom edge is 500 - 50 = 450, and B follows 20 + 50
    // lower at 380. Centring 100 in a width of 200 gives x = 50.
    EXPECT_EQ(ScreenRect(*a), glm::vec4(50, 450, 100, 50));
    EXPECT_EQ(ScreenRect(*b), glm::vec4(50, 380, 100, 50));
}

TEST_F(UiWorld, AspectFitterHoldsTheRatioUntilSwitchedOff) {
    Canvas* canvas = MakeCanvas("Canvas");
    // The starting height of 10 does not fit the ratio, so the 150 expected below (300 / 2) has to
    // come from the fitter.
    RectTransform* view = MakeRect("View", *canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 10}, {0, 0}});
    auto* fitter = view->gameObject().AddComponent<AspectRatioFitter>();
    fitter->aspectMode = AspectMode::WidthControlsHeight;
    fitter->aspectRatio = 2.0f;
    Frame();
    EXPECT_EQ(view->sizeDelta(), glm::vec2(300, 150));

    // A menu that animates its size turns the fitter off first, then resizes freely.
    fitter->SetEnabled(false);
    // 300 x 400 breaks the ratio of 2. An active fitter would pull the height back to 150 in the
    // next frame.
    view->SetSizeDelta({300, 400});
    Frame();
    EXPECT_EQ(view->sizeDelta(), glm::vec2(300, 400));

    // The parent is now 300 x 400, so the largest square inside it is limited by the width: 300 x
    // 300. This relies on the parent's own fitter still being off.
    RectTransform* inner = MakeRect("Inner", *view, kTab);
    auto* fit = inner->gameObject().AddComponent<AspectRatioFitter>();
    fit->aspectMode = AspectMode::FitInParent;
    fit->aspectRatio = 1.0f;
    Frame();
    EXPECT_EQ(glm::vec2(ScreenRect(*inner).z, ScreenRect(*inner).w), glm::vec2(300, 300));
}

// A content folder written by the test.
class TempContent {
public:
    // The process id keeps test processes running side by side apart, and the counter separates
    // several folders within one process.
    TempContent() {
        static int counter = 0;
        root_ = fs::temp_directory_path() / ("sw_ui_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(root_);
    }
    // Also runs when a failed ASSERT returns early from the test body, so the folder is removed
    // then too.
    ~TempContent() { fs::remove_all(root_); }
    const fs::path& root() const { return root_; }
    void Write(const std::string& rel, const std::string& text) const {
        // An output stream does not create folders, so the parent of a path such as
        // "sprites/button.json" has to exist first.
        fs::create_directories((root_ / rel).parent_path());
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the content system reads the file.
        std::ofstream(root_ / rel) << text;
    }

private:
    // Everything below this path is deleted by the destructor, so it must stay the folder made in
    // the constructor.
    fs::path root_;
};

// TouchSurface covers the canvas and comes before Snow, which puts the button on top of it. Its
// image has zero alpha, so it draws nothing yet still has to take touches. Manager lies outside
// the canvas; the bindings name it as their target.
const char* kScene = R"({"objects": [
  {"name": "Manager", "components": [{"type": "UiProbe"}]},
  {"name": "Canvas", "components": [{"type": "RectTransform"},
                                    {"type": "Canvas", "matchWidthOrHeight": 0.5}],
   "children": [
    {"name": "TouchSurface",
     "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0]},
                    {"type": "Image", "color": [1, 1, 1, 0]},
                    {"type": "PointerEvents", "PointerDown": [{"target": "Manager", "operation": "TouchDown"}],
                                              "PointerUp": [{"target": "Manager", "operation": "TouchUp"}]}]},
    {"name": "Snow",
     "components": [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
                     "sizeDelta": [300, 120], "anchoredPosition": [0, -100]},
                    {"type": "Image", "sprite": "sprites/button.json", "color": "#d94848"},
                    {"type": "Button", "OnClick": [{"target": "Manager", "operation": "Clicked"}]}],
     "children": [{"name": "Label",
                   "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                  {"type": "Text", "text": "Snow!", "fontSize": 48, "alignment": "MiddleCenter"}]}]}
  ]}
]})";

TEST_F(UiWorld, AJsonSceneLoadsAndItsBindingsCallOperationsByPath) {
    // Declared before the content object, so it is destroyed after it and the files exist for as
    // long as content may read them.
    TempContent dir;
    dir.Write("sprites/button.json",
              R"({"type": "SpriteAsset", "procedural": {"kind": "rounded_box", "size": 64, "radius": 20},
                  "sliceBorder": [20, 20, 20, 20]})");
    dir.Write("scenes/ui.json", kScene);
    // The scene refers to this type by its name in the JSON, so the registry must know it before
    // loading.
    TypeRegistry::Instance().Ensure<UiProbe>();
    Content content(dir.root(), world);
    ASSERT_TRUE(content.LoadScene("scenes/ui.json")) << ::testing::PrintToString(content.Errors());
    Frame();

    GameObject* snow = world.Find("Canvas/Snow");
    ASSERT_NE(snow, nullptr);
    auto* img = snow->GetComponent<UiImage>();
    ASSERT_TRUE(img->sprite);
    EXPECT_TRUE(img->sprite->sliced());
    // The anchor is the middle of the top edge, (540, 1920). An offset of -100 puts the button's
    // top at 1820, so its bottom is at 1700 and its left edge at 540 - 150 = 390.
    EXPECT_EQ(ScreenRect(*snow->GetComponent<RectTransform>()), glm::vec4(390, 1700, 300, 120));
    EXPECT_EQ(ScreenRect(*world.Find("Canvas/TouchSurface")->GetComponent<RectTransform>()),
              glm::vec4(0, 0, 1080, 1920));

    auto* probe = world.Find("Manager")->GetComponent<UiProbe>();
    // Started after the load, so the check at the end covers what the two taps log.
    ScopedLogCapture log;
    // y = 1760 lies inside the button's 1700..1820.
    Tap({540, 1920 - 160});  // the button
    Tap({540, 500});         // the surface around it
    // Together the three counts show that the button kept its press to itself: the first tap gave
    // a click but no down or up, and the second gave one of each on the surface.
    EXPECT_EQ(probe->clicks, 1);
    EXPECT_EQ(probe->downs, 1);
    EXPECT_EQ(probe->ups, 1);
    for (const LogLine& l : log.Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

TEST_F(UiWorld, AButtonBoundToAnAssetCallsTheAssetsOperation) {
    TempContent dir;
    dir.Write("events/ring.json", R"({"type": "UiChannel"})");
    // The bell's button stretches over the whole canvas, so a tap in the middle of the screen hits
    // it.
    dir.Write("scenes/ui.json", R"({"objects": [{"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
        "children": [{"name": "Bell", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0]},
            {"type": "Image"},
            {"type": "Button", "OnClick": [{"asset": "events/ring.json", "operation": "Raise"}]}]}]}]})");
    TypeRegistry::Instance().Ensure<UiChannel>();
    Content content(dir.root(), world);
    ASSERT_TRUE(content.LoadScene("scenes/ui.json")) << ::testing::PrintToString(content.Errors());
    Frame();
    Tap({540, 960});
    Tap({540, 960});
    // Loading the same path again must return the very object the button called: a fresh instance
    // would show a count of 0, not 2.
    auto* channel = dynamic_cast<UiChannel*>(content.LoadAsset("events/ring.json"));
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->raised, 2);
}

// Runs without the UI fixture, so it registers the types itself.
TEST(UiBindingContent, BindingsNoOneCanReceiveAreLoadErrors) {
    // Each row pairs a binding with its complete error message. The rows cover an operation the
    // target lacks, one the asset lacks, no receiver and two receivers.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"target": "Probe", "operation": "Clickd"})",
         R"(scenes/s.json: objects[1].components[0].OnClick[0].operation: expected a behaviour with the operation "Clickd" on Probe, found none)"},
        {R"({"asset": "events/ring.json", "operation": "Ring"})",
         R"(scenes/s.json: objects[1].components[0].OnClick[0].operation: expected an asset with the operation "Ring", found the UiChannel events/ring.json without it)"},
        {R"({"operation": "Raise"})",
         R"(scenes/s.json: objects[1].components[0].OnClick[0]: expected a "target" object or an "asset" to call, found neither)"},
        {R"({"target": "Probe", "asset": "events/ring.json", "operation": "Raise"})",
         R"(scenes/s.json: objects[1].components[0].OnClick[0]: expected a "target" or an "asset", found both)"},
    };
    RegisterUiTypes();
    TypeRegistry::Instance().Ensure<UiProbe>();
    TypeRegistry::Instance().Ensure<UiChannel>();
    // Folder, world and content are rebuilt for each row, so an error from one cannot show up in
    // the next.
    for (auto [binding, message] : cases) {
        SCOPED_TRACE(binding);
        TempContent dir;
        dir.Write("events/ring.json", R"({"type": "UiChannel"})");
        // The binding is pasted into the button's OnClick list. Probe takes index 0 and B index 1,
        // which is why the messages point at objects[1].components[0].
        dir.Write("scenes/s.json", std::string(R"({"objects": [{"name": "Probe", "components": [{"type": "UiProbe"}]},
            {"name": "B", "components": [{"type": "Button", "OnClick": [)") + binding + "]}]}]}");
        World world;
        Content content(dir.root(), world);
        ScopedLogCapture log;
        EXPECT_FALSE(content.LoadScene("scenes/s.json"));
        // Compares the whole list, so a second error caused by the same bad binding would fail
        // too.
        EXPECT_EQ(content.Errors(), std::vector<std::string>{message});
    }
}

// Sprites read the textures' recipe grammar and file rules, plus their own slices.
TEST(SpriteAssetContent, BadDescriptionsAreRefusedWithTheirFileAndPath) {
    // These messages are compared as beginnings, since the first one ends just before the list of
    // accepted kinds.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type": "SpriteAsset", "procedural": {"kind": "hexagon"}})", "sprites/s.json: procedural.kind: expected one of "},
        {R"({"type": "SpriteAsset", "file": "../secret.png"})",
         R"(sprites/s.json: file: expected a path inside the content folder, found ".." in "../secret.png")"},
        {R"({"type": "SpriteAsset"})", R"(sprites/s.json: expected either "file" or "procedural", found neither)"},
        {R"({"type": "SpriteAsset", "procedural": {"kind": "circle"}, "sliceBorder": [4, -1, 4, 4]})",
         "sprites/s.json: sliceBorder: expected borders of 0 or more pixels, found a negative one"},
    };
    RegisterUiTypes();
    for (auto [json, message] : cases) {
        SCOPED_TRACE(json);
        TempContent dir;
        dir.Write("sprites/s.json", json);
        World world;
        Content content(dir.root(), world);
        ScopedLogCapture log;
        // A refused asset comes back as null, and the checks below want exactly one error for it.
        EXPECT_EQ(content.LoadAsset("sprites/s.json"), nullptr);
        ASSERT_EQ(content.Errors().size(), 1u) << ::testing::PrintToString(content.Errors());
        // rfind with position 0 can match only at the very start, so a result of 0 means the error
        // begins with the message.
        EXPECT_EQ(content.Errors()[0].rfind(message, 0), 0u) << content.Errors()[0];
    }
}

TEST(SpriteAssetContent, AColouredRecipeTintsItsDrawingAndSpritesClampTheirEdges) {
    RegisterUiTypes();
    TempContent dir;
    dir.Write("sprites/s.json", R"({"type": "SpriteAsset", "procedural": {"kind": "circle", "size": 16, "color": [1, 0.5, 0, 0.5]}})");
    World world;
    Content content(dir.root(), world);
    auto* sprite = dynamic_cast<SpriteAsset*>(content.LoadAsset("sprites/s.json"));
    ASSERT_NE(sprite, nullptr) << ::testing::PrintToString(content.Errors());
    // The JSON does not mention repeat, so this tests the default for sprites.
    EXPECT_FALSE(sprite->repeat);
    EXPECT_EQ(sprite->size(), glm::ivec2(16, 16));
    const Image img = sprite->MakeImage(dir.root());
    // Four bytes per pixel, row 8 and column 8 of a 16-pixel image: byte 544, well inside the
    // circle and away from its edge.
    const uint8_t* centre = &img.rgba[(8 * 16 + 8) * 4];
    EXPECT_EQ(centre[0], 255);
    // 0.5 * 255 = 127.5, which is expected to round up to 128.
    EXPECT_EQ(centre[1], 128);
    EXPECT_EQ(centre[2], 0);
    EXPECT_EQ(centre[3], 128) << "alpha too";
}

}  // namespace
}  // namespace sw::test
