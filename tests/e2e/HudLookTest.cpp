// What the screen tells the player, judged on GL pictures of the shipped yard (offscreen)
// at a phone's portrait size and a landscape window: the progress ring against the share
// of the sleigh's cost paid, and labels that stay clear of each other and of the HUD.
// With SW_RENDER_SHOTS=dir the frames looked at are kept as PNGs there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/input/InputState.h"
#include "game/GameSetup.h"
#include "game/core/LevelLoad.h"
#include "game/input/InputManager.h"
#include "game/input/JoyPad.h"
#include "game/presentation/LevelBanner.h"
#include "engine/render/WorldText.h"
#include "game/presentation/LabelSpacer.h"
#include "game/progression/Sleigh.h"
#include "game/progression/LevelProgress_Circle.h"
#include "game/spending/UpgradeArea.h"
#include "tests/e2e/HeadlessGame.h"
#include "tests/support/DriverAllocations.h"

namespace {

namespace fs = std::filesystem;

struct Size {
    int w, h;
};

class HudLook : public OffscreenGameTest<::testing::TestWithParam<Size>> {
protected:
    void SetUp() override { this->StartFresh("sw_hud_look"); }
    bool Run(long frames, std::function<void(sw::World&, long)> script, bool autoplay = false) {
        sw::EngineOptions o = Offscreen(data_.string(), frames);
        if (autoplay) {
            o.autoplay = true;
            o.speed = 8;
        }
        o.windowWidth = GetParam().w;
        o.windowHeight = GetParam().h;
        {
            [[maybe_unused]] sw::test::DriverAllocations driver;
            engine_ = std::make_unique<sw::Engine>(o);
            ConfigureGame(*engine_);
            if (!engine_->Init()) return false;
        }
        // After the game's own hook (which runs autoplay).
        engine_->beforeFrame = [script, game = engine_->beforeFrame](sw::World& w) {
            if (game) game(w);
            script(w, long(w.clock().frameCount));
        };
        EXPECT_EQ(engine_->Run(), 0);
        return true;
    }
    // The last frame drawn, kept as `name` when asked to.
    void Take(sw::World& w, const std::string& name) {
        sw::Renderer* renderer = w.Service<sw::Renderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_TRUE(renderer->ReadPixels(rgba_, shotW_, shotH_));
        if (const char* dir = std::getenv("SW_RENDER_SHOTS"))
            renderer->SaveScreenshotPng(std::string(dir) + "/hud_" + name + "_" + std::to_string(GetParam().w) + ".png");
    }
    glm::vec3 At(glm::vec2 topLeft) const {
        const int x = std::clamp(int(topLeft.x), 0, shotW_ - 1), y = std::clamp(int(topLeft.y), 0, shotH_ - 1);
        const uint8_t* p = &rgba_[(size_t(y) * shotW_ + x) * 4];
        return glm::vec3(p[0], p[1], p[2]) / 255.0f;
    }

    std::vector<uint8_t> rgba_;
    int shotW_ = 0, shotH_ = 0;
};

// A third of the sleigh's cost paid: the ring's gold arc runs clockwise from the top over
// a third of the circle and no further, and its labels name the first and second level.
TEST_P(HudLook, TheRingFillsWithTheShareOfTheSleighPaid) {
    const int H = GetParam().h;
    glm::vec2 centre{0};
    float radius = 0;
    float share = -1;
    std::string labels;
    const bool ran = Run(150, [&](sw::World& w, long f) {
        Sleigh* sleigh = Sleigh::Instance.Get();
        if (f == 10 && sleigh) {
            sleigh->ActivateArea();
            UpgradeArea* area = sleigh->TargetArea.Get();
            int32_t total = 0;
            for (const RequiredItem& r : sleigh->LevelsResource.at(0).Items) total += r.Count;
            // Leave two thirds of the cost, taken from the kinds in order.
            int32_t left = total * 2 / 3;
            for (auto& [type, count] : *area->RequiredItems_dict) {
                const int32_t keep = std::min(count, left);
                left -= keep;
                count = keep;
            }
            share = 1.0f - float(total * 2 / 3) / float(total);
        }
        if (f == 149) {
            Take(w, "ring");
            auto c = w.Find("LevelProgress/Ring/Fill")->GetComponent<sw::RectTransform>()->GetWorldCorners();
            centre = {(c[0].x + c[2].x) * 0.5f, H - (c[0].y + c[2].y) * 0.5f};
            // The ring sprite's band: its outer 16 of 256 pixels.
            radius = (c[2].x - c[0].x) * 0.5f * (1.0f - 8.0f / 256.0f);
            if (LevelProgress_Circle* ring = LevelProgress_Circle::instance.Get())
                labels = ring->num1_text->text + " " + ring->num2_text->text;
        }
    });
    if (!ran) GTEST_SKIP() << "no offscreen GL context on this machine";
    ASSERT_GT(share, 0.2f);
    EXPECT_EQ(labels, "1 2");
    int wrong = 0, checked = 0;
    for (int deg = 0; deg < 360; deg += 4) {
        const float t = float(deg) / 360.0f;
        if (std::abs(t - share) < 0.03f || t < 0.02f || t > 0.98f) continue;  // the arc's ends
        const float a = glm::radians(float(deg));
        const glm::vec3 c = At(centre + glm::vec2(std::sin(a), -std::cos(a)) * radius);
        const bool gold = c.r > 0.7f && c.g > 0.55f && c.b < 0.45f;
        wrong += gold != (t < share);
        ++checked;
    }
    EXPECT_GT(checked, 70);
    EXPECT_EQ(wrong, 0) << "of " << checked << " points around the ring, for a paid share of " << share;
}

// Autoplay builds the yard up; every so often the names shown over it (their glyphs'
// rectangles on screen) lie clear of each other and of the HUD's panels, and wholly on screen.
TEST_P(HudLook, NamesOverTheYardNeverLieOverEachOtherOrTheHud) {
    const int W = GetParam().w, H = GetParam().h;
    std::vector<std::string> clashes;
    int looks = 0, shownMost = 0;
    const bool ran = Run(
        1500,
        [&](sw::World& w, long f) {
            if (f < 30 || f % 75 != 0) return;
            ++looks;
            std::vector<std::pair<std::string, LabelSpacer::Box>> shown;
            std::vector<sw::WorldText*> labels;
            w.FindObjectsOfType(labels);
            for (sw::WorldText* t : labels) {
                LabelSpacer::Box b;
                if (t->enabled() && t->color.a > 0.0f && LabelSpacer::ScreenBox(*t, w, W, H, b)) shown.push_back({t->text, b});
            }
            shownMost = std::max(shownMost, int(shown.size()));
            std::vector<std::pair<std::string, LabelSpacer::Box>> hud;
            for (const char* path : {"UI/Settings", "LevelProgress/Plate"})
                hud.push_back({path, LabelSpacer::ScreenBox(*w.Find(path)->GetComponent<sw::RectTransform>(), H)});
            for (sw::Transform* tab : w.Find("UI/Inventory")->transform().children())
                if (tab->gameObject().activeInHierarchy())
                    hud.push_back({"inventory tab", LabelSpacer::ScreenBox(*tab->gameObject().GetComponent<sw::RectTransform>(), H)});
            for (size_t i = 0; i < shown.size(); ++i) {
                const LabelSpacer::Box& b = shown[i].second;
                if (b.x < 0.0f || b.y < 0.0f || b.z > float(W) || b.w > float(H))
                    clashes.push_back("frame " + std::to_string(f) + ": " + shown[i].first + " cut by the screen's edge");
                for (size_t j = i + 1; j < shown.size(); ++j)
                    if (LabelSpacer::Overlap(shown[i].second, shown[j].second, 0.0f))
                        clashes.push_back("frame " + std::to_string(f) + ": " + shown[i].first + " over " + shown[j].first);
                for (const auto& [name, box] : hud)
                    if (LabelSpacer::Overlap(shown[i].second, box, 0.0f))
                        clashes.push_back("frame " + std::to_string(f) + ": " + shown[i].first + " over " + name);
            }
            if (f == 1500 - 75) Take(w, "labels");
        },
        true);
    if (!ran) GTEST_SKIP() << "no offscreen GL context on this machine";
    EXPECT_GT(looks, 15);
    EXPECT_GE(shownMost, 2) << "names are shown at all";
    EXPECT_TRUE(clashes.empty()) << ::testing::PrintToString(clashes);
}

// A finger comes down on the level's opening words while they are up: the touch reaches
// the touch surface, the knob shows white under the finger at once (drawn over the
// words, not under them), and the words are gone a few frames later.
TEST_P(HudLook, TheOpeningWordsGiveWayToAFingerAndNeverHideTheKnob) {
    const int H = GetParam().h;
    constexpr long kTouch = 40;
    glm::vec2 finger{0};  // top-left pixels
    float shownAtTouch = -1, shownAfter = -1;
    bool touched = false;
    glm::vec3 face{0};
    const bool ran = Run(kTouch + 30, [&](sw::World& w, long f) {
        auto* input = w.Service<sw::InputState>();
        LevelBanner* banner = w.FindObjectOfType<LevelBanner>();
        if (!banner) return;  // before the yard is up
        if (f == kTouch) {
            shownAtTouch = banner->Shown();
            auto c = banner->Title->gameObject().GetComponent<sw::RectTransform>()->GetWorldCorners();
            finger = {(c[0].x + c[2].x) * 0.5f, H - (c[0].y + c[2].y) * 0.5f};
            input->InjectTouch(1, sw::TouchPhase::Began, finger);
        }
        if (f > kTouch) input->InjectTouch(1, sw::TouchPhase::Moved, finger);
        if (f == kTouch + 2) {
            touched = InputManager::Instance && InputManager::Instance->Touched;
            Take(w, "knob_on_banner");
            face = At(finger);
        }
        if (f == kTouch + 25) shownAfter = banner->Shown();
    });
    if (!ran) GTEST_SKIP() << "no offscreen GL context on this machine";
    ASSERT_GE(shownAfter, 0.0f) << "no banner in the yard";
    EXPECT_GT(shownAtTouch, 0.95f) << "the words are up when the finger comes down";
    EXPECT_TRUE(touched) << "the words caught the touch";
    EXPECT_GT(std::min({face.r, face.g, face.b}), 0.9f) << "the knob's face under the finger is covered: " << face.r << " " << face.g << " " << face.b;
    EXPECT_EQ(shownAfter, 0.0f) << "the words stay up under the finger";
}

INSTANTIATE_TEST_SUITE_P(Screens, HudLook, ::testing::Values(Size{540, 960}, Size{1280, 720}),
                         [](const ::testing::TestParamInfo<Size>& p) { return std::to_string(p.param.w) + "x" + std::to_string(p.param.h); });

}  // namespace
