// The shipped yard drawn at phone size by the GL renderer (offscreen), driven by a
// scripted finger: what a machine can judge of the picture. With SW_RENDER_SHOTS=dir the
// frames looked at are kept as PNGs there.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/GameSetup.h"
#include "game/items/PlayerController.h"
#include "game/spending/BuildArea.h"
#include "game/spending/ISpendable.h"
#include "game/spending/ResourcePanel.h"
#include "game/spending/Resource_Tab.h"
#include "tests/e2e/HeadlessGame.h"
#include "tests/support/DriverAllocations.h"

namespace {

namespace fs = std::filesystem;

struct Shot {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    glm::vec3 At(glm::vec2 topLeft) const {
        const int x = std::clamp(int(topLeft.x), 0, w - 1), y = std::clamp(int(topLeft.y), 0, h - 1);
        const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
        return glm::vec3(p[0], p[1], p[2]) / 255.0f;
    }
    // Snow is bright, nearly grey and never warmer than blue; anything drawn on it is
    // darker, coloured or warm (cream ribbons).
    bool IsSnow(glm::vec2 p) const {
        const glm::vec3 c = At(p);
        const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
        return hi > 0.72f && hi - lo < 0.16f && c.b >= c.r - 0.02f;
    }
};

class YardLook : public OffscreenGameTest<::testing::Test> {
protected:
    static constexpr int kW = 540, kH = 960;

    void SetUp() override { this->StartFresh("sw_yard_look"); }
    // Runs the yard for `frames` frames; `script` drives the finger and may take shots.
    bool Run(long frames, std::function<void(sw::World&, long)> script) {
        sw::EngineOptions o = Offscreen(data_.string(), frames);
        o.windowWidth = kW;
        o.windowHeight = kH;
        {
            [[maybe_unused]] sw::test::DriverAllocations driver;
            engine_ = std::make_unique<sw::Engine>(o);
            ConfigureGame(*engine_);
            if (!engine_->Init()) return false;
        }
        engine_->beforeFrame = [script](sw::World& w) { script(w, long(w.clock().frameCount)); };
        EXPECT_EQ(engine_->Run(), 0);
        return true;
    }
    // The frame drawn last, kept under `name`.
    void Take(sw::World& w, const char* name) {
        Shot& s = shots_[name];
        sw::Renderer* renderer = w.Service<sw::Renderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_TRUE(renderer->ReadPixels(s.rgba, s.w, s.h));
        if (const char* dir = std::getenv("SW_RENDER_SHOTS"))
            renderer->SaveScreenshotPng(std::string(dir) + "/yard_" + name + ".png");
    }
    static glm::vec2 OnScreen(sw::World& w, glm::vec3 p) {
        const glm::vec3 s = sw::Camera::main(w)->WorldToScreenPoint(p, kW, kH);
        return {s.x, s.y};
    }

    std::map<std::string, Shot> shots_;
};

TEST_F(YardLook, CharacterPileAndJoystickAreDrawnWhereTheyBelong) {
    glm::vec2 body{0}, pileTop{0}, tab{0};
    float bodyWidth = 0;
    const glm::vec2 second{400, 840};  // on open snow
    const bool ran = Run(200, [&](sw::World& w, long f) {
        auto* input = w.Service<sw::InputState>();
        // Up the screen, over the heap, then let go.
        if (f == 5) input->InjectTouch(1, sw::TouchPhase::Began, {270, 820});
        if (f > 5 && f <= 15) input->InjectTouch(1, sw::TouchPhase::Moved, {270, 820 - 10.0f * (f - 5)});
        if (f == 60) Take(w, "walking");
        if (f == 100) input->InjectTouch(1, sw::TouchPhase::Ended, {270, 720});
        if (f == 150) {
            Take(w, "standing");
            PlayerController* p = PlayerController::Instance.Get();
            const glm::vec3 at = p->transform().position();
            // The head: the load on the back may hide the body from a camera behind it.
            body = OnScreen(w, at + glm::vec3(0, 3.0f, 0));
            bodyWidth = glm::distance(OnScreen(w, at + glm::vec3(-0.75f, 1.6f, 0)), OnScreen(w, at + glm::vec3(0.75f, 1.6f, 0)));
            ASSERT_FALSE(p->ItemsOrder.empty());
            sw::Transform& top = p->ItemsOrder.back()->transform();
            pileTop = OnScreen(w, top.TransformPoint({0, 0.7f, 0}));
            // The carried-items strip has a tab for the gifts; a point inside it, left of its label.
            sw::GameObject* strip = w.Find("UI/Inventory");
            ASSERT_NE(strip, nullptr);
            ASSERT_GT(strip->transform().childCount(), 0u);
            auto c = strip->transform().GetChild(0)->gameObject().GetComponent<sw::RectTransform>()->GetWorldCorners();
            tab = {c[0].x + (c[2].x - c[0].x) * 0.04f, kH - (c[0].y + c[2].y) * 0.5f};
        }
        // A second touch somewhere else: the joystick comes back under it.
        if (f == 160) input->InjectTouch(2, sw::TouchPhase::Began, second);
        if (f == 199) Take(w, "second_touch");
    });
    if (!ran) GTEST_SKIP() << "no offscreen GL context on this machine";
    const Shot& standing = shots_["standing"];
    EXPECT_FALSE(standing.IsSnow(body)) << "the character is drawn where it stands";
    EXPECT_FALSE(standing.IsSnow(pileTop)) << "the top of the pile is drawn on its back";
    EXPECT_FALSE(standing.IsSnow(tab)) << "the gifts' tab is drawn in the strip";
    EXPECT_LT(tab.x, kW / 3.0f) << "the strip sits at the top left";
    EXPECT_LT(tab.y, kH / 8.0f);
    // Big enough to read on a phone: the body alone (no arms) is more than a ninth of the width.
    EXPECT_GT(bodyWidth, kW / 9.0f);
    const Shot& touched = shots_["second_touch"];
    // The ring's radius as authored: 330 canvas units across on a 1080-wide canvas.
    const float r = 165.0f * float(kW) / 1080.0f;
    // The camera has not moved since the player stopped, so wherever the pad lies the
    // picture changed: inside the ring its tinted plate darkens the snow (the side the
    // glow marker rests on is left out).
    int ringDrawn = 0;
    for (glm::vec2 dir : {glm::vec2(1, 0), glm::vec2(-1, 0), glm::vec2(0, 1), glm::vec2(0.7f, 0.7f)}) {
        const glm::vec2 p = second + dir * (r * 0.75f);
        ringDrawn += glm::distance(touched.At(p), standing.At(p)) > 0.06f;
    }
    EXPECT_EQ(ringDrawn, 4) << "the ring is drawn around the second touch";
}

// A finger that walks the player through ground points (x, z) and lifts at the last: a drag on
// screen is a walk on screen, right is +x and up is +z.
struct Finger {
    std::vector<glm::vec2> points;  // walked through in order
    size_t next = 0;
    bool down = false, arrived = false;
    void Step(sw::World& w) {
        if (!PlayerController::Instance || arrived) return;  // the boot scene's frame
        auto* input = w.Service<sw::InputState>();
        const glm::vec2 anchor{270, 820};
        const glm::vec3 p = PlayerController::Instance->transform().position();
        glm::vec2 to = points[next] - glm::vec2(p.x, p.z);
        if (glm::length(to) < 0.8f && next + 1 < points.size()) to = points[++next] - glm::vec2(p.x, p.z);
        if (glm::length(to) < 0.8f) {
            arrived = true;
            input->InjectTouch(1, sw::TouchPhase::Ended, anchor);
        } else if (!down) {
            input->InjectTouch(1, sw::TouchPhase::Began, anchor);
            down = true;
        } else {
            const glm::vec2 d = glm::normalize(to);
            input->InjectTouch(1, sw::TouchPhase::Moved, anchor + glm::vec2(d.x, -d.y) * 80.0f);
        }
    }
};

// A pile saved at quit comes back at the next start as the same compact block on the
// back, seen from behind (the player faces up the screen at load) and from the side: no
// snow shows between its items, and it is no taller on screen than the character.
TEST_F(YardLook, ARestoredPileIsOneBlockOnTheBack) {
    {
        auto store = sw::SettingsStore::Open(data_);
        ASSERT_TRUE(store);
        store->SetInt("Player_Storage_Gift1", 12);
        ASSERT_TRUE(store->Commit());
    }
    struct View {
        glm::vec2 lo{1e9f}, hi{-1e9f};
        float characterHeight = 0;
        size_t items = 0;
    };
    std::map<std::string, View> views;
    auto look = [&](sw::World& w, const char* name) {
        Take(w, name);
        PlayerController* p = PlayerController::Instance.Get();
        ASSERT_NE(p, nullptr);
        View& v = views[name];
        const glm::vec3 at = p->transform().position();
        v.characterHeight = OnScreen(w, at).y - OnScreen(w, at + glm::vec3(0, 4.6f, 0)).y;
        v.items = p->ItemsOrder.size();
        for (auto& r : p->ItemsOrder)
            for (float x : {-0.7f, 0.7f})
                for (float y : {0.0f, 1.4f})
                    for (float z : {-0.7f, 0.7f}) {
                        const glm::vec2 c = OnScreen(w, r->transform().TransformPoint({x, y, z}));
                        v.lo = glm::min(v.lo, c), v.hi = glm::max(v.hi, c);
                    }
    };
    const bool ran = Run(120, [&](sw::World& w, long f) {
        auto* input = w.Service<sw::InputState>();
        if (f == 40) look(w, "restored_behind");
        // A short drag to the right turns the character side-on to the camera.
        if (f == 45) input->InjectTouch(1, sw::TouchPhase::Began, {270, 820});
        if (f > 45 && f < 60) input->InjectTouch(1, sw::TouchPhase::Moved, {350, 820});
        if (f == 60) input->InjectTouch(1, sw::TouchPhase::Ended, {350, 820});
        if (f == 119) look(w, "restored_side");
    });
    if (!ran) GTEST_SKIP() << "no offscreen GL context on this machine";
    for (const auto& [name, v] : views) {
        SCOPED_TRACE(name);
        ASSERT_EQ(v.items, 12u);
        const Shot& shot = shots_[name];
        const glm::vec2 mid = (v.lo + v.hi) * 0.5f;
        // Through the middle of the block, across and down: the pile's own colours throughout
        // (the band near its outline is left out, where the box is wider than the drawing).
        int snow = 0;
        for (float t = 0.2f; t <= 0.8f; t += 0.02f) {
            snow += shot.IsSnow({v.lo.x + (v.hi.x - v.lo.x) * t, mid.y});
            snow += shot.IsSnow({mid.x, v.lo.y + (v.hi.y - v.lo.y) * t});
        }
        EXPECT_EQ(snow, 0) << "snow shows through the pile";
        EXPECT_LT(v.hi.y - v.lo.y, 1.5f * v.characterHeight) << "the pile hangs far from the back";
        EXPECT_LT(v.hi.x - v.lo.x, 1.5f * v.characterHeight);
    }
}

// Walking up to the gift factory's build area: its panel faces the camera and shows the
// gift icon and the count, large enough to read.
TEST_F(YardLook, BuildAreaPanelShowsTheIconAndTheCountFacingTheCamera) {
    struct Box {
        glm::vec2 lo{1e9f}, hi{-1e9f};
        void Add(glm::vec2 p) { lo = glm::min(lo, p), hi = glm::max(hi, p); }
        glm::vec2 centre() const { return (lo + hi) * 0.5f; }
        glm::vec2 size() const { return hi - lo; }
    };
    Box panel, icon, label;
    std::string count;
    Finger finger{{{-1, -23.5f}}};  // beside the area, on the camera's side
    const bool ran = Run(200, [&](sw::World& w, long f) {
        finger.Step(w);
        if (f != 199) return;
        Take(w, "build_area");
        std::vector<BuildArea*> areas;
        w.FindObjectsOfType(areas);
        for (BuildArea* a : areas) {
            if (a->name() != "GiftFactoryArea") continue;
            for (glm::vec3 c : a->resourcePanel->gameObject().GetComponent<sw::RectTransform>()->GetWorldCorners())
                panel.Add(OnScreen(w, c));
            auto& tabs = a->resourcePanel->Tabs;
            ASSERT_EQ(tabs.size(), 1u);
            Resource_Tab* tab = tabs.begin()->second.Get();
            for (glm::vec3 c : tab->Icon_img->gameObject().GetComponent<sw::RectTransform>()->GetWorldCorners())
                icon.Add(OnScreen(w, c));
            for (glm::vec3 c : tab->Amount_txt->gameObject().GetComponent<sw::RectTransform>()->GetWorldCorners())
                label.Add(OnScreen(w, c));
            count = tab->Amount_txt->text;
        }
    });
    if (!ran) GTEST_SKIP() << "no offscreen GL context on this machine";
    ASSERT_TRUE(finger.arrived) << "the walk did not reach the area";
    const Shot& shot = shots_["build_area"];
    EXPECT_EQ(count, "10");
    // Facing the camera: the panel is a wide upright rectangle on screen, not a sliver.
    EXPECT_GT(panel.size().x, kW / 3.0f);
    EXPECT_GT(panel.size().y, 40.0f);
    EXPECT_GT(icon.size().x, 28.0f) << "the icon is big enough to make out";
    int red = 0, samples = 0;
    for (float x = icon.lo.x; x < icon.hi.x; x += 2)
        for (float y = icon.lo.y; y < icon.hi.y; y += 2) {
            const glm::vec3 c = shot.At({x, y});
            red += c.r > c.g + 0.3f && c.r > c.b + 0.3f;
            ++samples;
        }
    EXPECT_GT(red, samples / 4) << "the gift icon is drawn in its red";
    // The count: dark strokes on the light panel inside the label's box.
    int dark = 0, light = 0;
    for (float x = label.lo.x; x < label.hi.x; x += 2)
        for (float y = label.lo.y; y < label.hi.y; y += 2) {
            const glm::vec3 c = shot.At({x, y});
            dark += std::max({c.r, c.g, c.b}) < 0.35f;
            light += std::min({c.r, c.g, c.b}) > 0.85f;
        }
    EXPECT_GT(dark, 20) << "the number is drawn";
    EXPECT_GT(light, dark) << "on a light panel";
}

// The developer key through the window's own event queue: pressed while the player
// stands in the gift factory's area, the factory is built at once. Standing there, the
// character is in view: the area's panel is drawn above it, not over it.
TEST_F(YardLook, KeyBInTheWindowCompletesTheAreaThePlayerStandsIn) {
    Finger finger;
    long pressed = -1;
    bool areaOpen = true, factoryUp = false;
    float panelBottom = 0, hatTop = 0, face = 0;
    glm::vec2 panelX{0};
    const bool ran = Run(200, [&](sw::World& w, long f) {
        if (finger.points.empty() && PlayerController::Instance) {
            std::vector<BuildArea*> areas;
            w.FindObjectsOfType(areas);
            for (BuildArea* a : areas)
                if (a->name() == "GiftFactoryArea") {
                    const glm::vec3 at = a->transform().position();
                    finger.points = {{at.x, at.z}};  // into the middle of the area
                }
            if (finger.points.empty()) return;
        }
        finger.Step(w);
        if (finger.arrived && pressed < 0) {
            std::vector<BuildArea*> open;
            w.FindObjectsOfType(open);
            for (BuildArea* a : open)
                if (a->name() == "GiftFactoryArea") {
                    panelBottom = -1e9f;
                    panelX = {1e9f, -1e9f};
                    for (glm::vec3 c : a->resourcePanel->gameObject().GetComponent<sw::RectTransform>()->GetWorldCorners()) {
                        const glm::vec2 p = OnScreen(w, c);
                        panelBottom = std::max(panelBottom, p.y);
                        panelX = {std::min(panelX.x, p.x), std::max(panelX.y, p.x)};
                    }
                    const glm::vec3 at = PlayerController::Instance->transform().position();
                    hatTop = OnScreen(w, at + glm::vec3(0, 4.6f, 0)).y;
                    face = OnScreen(w, at).x;
                }
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = SDLK_b;
            SDL_PushEvent(&e);
            pressed = f;
        }
        if (f != 199) return;
        std::vector<BuildArea*> areas;
        w.FindObjectsOfType(areas, true);
        for (BuildArea* a : areas)
            if (a->name() == "GiftFactoryArea") {
                areaOpen = a->gameObject().activeSelf();
                auto* target = dynamic_cast<sw::Behaviour*>(a->Target());
                factoryUp = target && target->gameObject().activeInHierarchy();
            }
    });
    if (!ran) GTEST_SKIP() << "no offscreen GL context on this machine";
    ASSERT_GT(pressed, 0) << "the walk did not reach the area";
    EXPECT_FALSE(areaOpen);
    EXPECT_TRUE(factoryUp);
    ASSERT_GT(panelX.y, face) << "the panel stands over the area the character is in";
    ASSERT_LT(panelX.x, face);
    EXPECT_LT(panelBottom, hatTop) << "the panel covers the character's head";
}

// Walking up to the gift factory's area from its far side, the player passes behind the
// area's panel: the panel fades so the character shows through it, and comes back at full
// strength once the player stands in the area in front of it.
TEST_F(YardLook, APanelFadesWhileItStandsBetweenTheCameraAndThePlayer) {
    Finger finger{{{2, -11.5f}}};  // past the far edge of the area centred on (2, -15.5)
    long arrived = -1;
    float behindAlpha = 1, frontAlpha = 0;
    glm::vec2 chest{0};
    // The panel's white plate.
    auto backOf = [](sw::World& w) -> sw::Graphic* {
        sw::GameObject* back = w.Find("Buildings/GiftFactoryArea/Panel/Back");
        return back ? back->GetComponent<sw::UiImage>() : nullptr;
    };
    const bool ran = Run(260, [&](sw::World& w, long f) {
        finger.Step(w);
        if (finger.arrived && arrived < 0) arrived = f;
        if (arrived > 0 && f == arrived + 30) {
            Take(w, "behind_panel");
            sw::Graphic* back = backOf(w);
            ASSERT_NE(back, nullptr);
            behindAlpha = back->tint().a;
            const glm::vec3 at = PlayerController::Instance->transform().position();
            chest = OnScreen(w, at + glm::vec3(0, 2.0f, 0));
            finger = Finger{{{2, -15.5f}}};  // into the middle of the area
        }
        if (f == 259) {
            Take(w, "in_front_of_panel");
            if (sw::Graphic* back = backOf(w)) frontAlpha = back->tint().a;
        }
    });
    if (!ran) GTEST_SKIP() << "no offscreen GL context on this machine";
    ASSERT_GT(arrived, 0) << "the walk did not reach the far side";
    ASSERT_TRUE(finger.arrived) << "the walk did not come back into the area";
    EXPECT_LT(behindAlpha, 0.5f);
    const Shot& behind = shots_["behind_panel"];
    const glm::vec3 c = behind.At(chest);
    EXPECT_LT(std::min({c.r, c.g, c.b}), 0.7f) << "the character shows through the panel";
    EXPECT_FALSE(behind.IsSnow(chest));
    EXPECT_EQ(frontAlpha, 1.0f) << "the panel is at full strength over the player standing in the area";
}

// A tap on the gear opens the settings column; its switches then show below the gear.
TEST_F(YardLook, ATapOnTheGearOpensTheSettings) {
    glm::vec2 sfx{0};
    const bool ran = Run(60, [&](sw::World& w, long f) {
        auto* input = w.Service<sw::InputState>();
        if (f == 5) input->InjectTouch(1, sw::TouchPhase::Began, {484, 57});
        if (f == 7) input->InjectTouch(1, sw::TouchPhase::Ended, {484, 57});
        if (f == 59) {
            Take(w, "settings_open");
            auto c = w.Find("UI/Settings/Sfx")->GetComponent<sw::RectTransform>()->GetWorldCorners();
            sfx = {(c[0].x + c[2].x) * 0.5f, kH - (c[0].y + c[2].y) * 0.5f};
        }
    });
    if (!ran) GTEST_SKIP() << "no offscreen GL context on this machine";
    EXPECT_GT(sfx.y, 57 + 50) << "the sound switch has moved out below the gear";
    // The switch's icon is white on the dark panel: some pixel around its centre is bright.
    const Shot& s = shots_["settings_open"];
    int bright = 0;
    for (int dx = -20; dx <= 20; dx += 4)
        for (int dy = -20; dy <= 20; dy += 4) bright += s.At(sfx + glm::vec2(dx, dy)).r > 0.9f;
    EXPECT_GT(bright, 3);
}

}  // namespace
