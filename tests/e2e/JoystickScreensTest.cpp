// The shipped yard's joystick on screens of different sizes and densities, and in a
// window turned from portrait to a smaller landscape while the game runs, drawn by the GL renderer
// (offscreen): the knob lies under the finger, and the ring is sized by the screen's
// shorter side, whatever the screen's width. With SW_RENDER_SHOTS=dir the
// frames looked at are kept as PNGs there.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/platform/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"
#include "game/GameSetup.h"
#include "game/input/InputManager.h"
#include "game/input/JoyPad.h"
#include "tests/e2e/HeadlessGame.h"
#include "tests/support/DriverAllocations.h"

namespace {

namespace fs = std::filesystem;

struct Screen {
    const char* name;
    int w, h;  // drawing pixels: a 390x844 page at three pixels per point is 1170x2532
    // The window opens at this size and is resized to w x h before the touch (0: no resize).
    int openW = 0, openH = 0;
};

void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

// Where the knob and the finger were at one moment, in bottom-left screen pixels.
struct Sample {
    glm::vec2 finger{0.0f}, knob{0.0f};
    bool taken = false;
};

class JoystickScreens : public OffscreenGameTest<::testing::TestWithParam<Screen>> {
protected:
    void SetUp() override { this->StartFresh("sw_joystick_screens"); }
};

TEST_P(JoystickScreens, TheKnobIsUnderTheFingerAndTheRingFitsTheShorterSide) {
    const Screen screen = GetParam();
    const float shorter = float(std::min(screen.w, screen.h));
    // The finger goes down low in the middle, moves a little (inside the rim), then far
    // (beyond it, so the pad is pulled along), each held until the knob has caught up.
    const glm::vec2 down{screen.w * 0.5f, screen.h * 0.7f};  // top-left pixels, as the platform reports
    const glm::vec2 inside = down + glm::vec2(0.06f, -0.04f) * shorter;
    const glm::vec2 beyond = down + glm::vec2(-0.25f, -0.3f) * shorter;
    Sample near, far;
    // The finger comes down once the level's opening banner has gone, so the pictures show the knob.
    constexpr long kTouch = 200;
    float ringPixels = 0.0f, padFollowRange = 0.0f;

    sw::EngineOptions o = Offscreen(data_.string(), kTouch + 85);
    o.windowWidth = screen.openW ? screen.openW : screen.w;
    o.windowHeight = screen.openH ? screen.openH : screen.h;
    {
        [[maybe_unused]] sw::test::DriverAllocations driver;
        engine_ = std::make_unique<sw::Engine>(o);
        ConfigureGame(*engine_);
        if (!engine_->Init()) GTEST_SKIP() << "no offscreen GL context on this machine";
    }
    auto sample = [&](sw::World& w, glm::vec2 finger, Sample& s) {
        JoyPad* pad = InputManager::Instance ? InputManager::Instance->Pad.Get() : nullptr;
        ASSERT_NE(pad, nullptr);
        const glm::vec3 knob = pad->Handle->transform().position();
        s = {{finger.x, float(screen.h) - finger.y}, {knob.x, knob.y}, true};
        padFollowRange = pad->HandleRange;
        if (const char* dir = std::getenv("SW_RENDER_SHOTS"))
            w.Service<sw::Renderer>()->SaveScreenshotPng(std::string(dir) + "/joystick_" + screen.name + ".png");
    };
    engine_->beforeFrame = [&](sw::World& w) {
        auto* input = w.Service<sw::InputState>();
        const long f = long(w.clock().frameCount);
        if (f == 5 && screen.openW) SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), screen.w, screen.h);
        if (f == kTouch) {
            EXPECT_EQ(glm::ivec2(input->ScreenWidth(), input->ScreenHeight()), glm::ivec2(screen.w, screen.h));
            JoyPad* pad = InputManager::Instance ? InputManager::Instance->Pad.Get() : nullptr;
            ASSERT_NE(pad, nullptr);
            auto c = pad->RectT->GetWorldCorners();  // at rest
            ringPixels = c[2].x - c[0].x;
            input->InjectTouch(1, sw::TouchPhase::Began, down);
        }
        if (f > kTouch && f < kTouch + 30) input->InjectTouch(1, sw::TouchPhase::Moved, inside);
        if (f == kTouch + 30) sample(w, inside, near);
        if (f > kTouch + 30 && f < kTouch + 80) input->InjectTouch(1, sw::TouchPhase::Moved, beyond);
        if (f == kTouch + 80) sample(w, beyond, far);
        if (f == kTouch + 81) input->InjectTouch(1, sw::TouchPhase::Ended, beyond);
    };
    EXPECT_EQ(engine_->Run(), 0);
    ASSERT_TRUE(near.taken && far.taken);
    // A knob drawn at a share of the finger's offset misses by tens of pixels.
    EXPECT_LT(glm::distance(near.knob, near.finger), 2.0f) << "inside the rim";
    EXPECT_LT(glm::distance(far.knob, far.finger), 2.0f) << "beyond the rim, the pad pulled along";
    // 330 of the 1080 units of the shorter side, on any screen.
    EXPECT_NEAR(ringPixels, 330.0f / 1080.0f * shorter, 1.0f);
    EXPECT_NEAR(padFollowRange, (330.0f - 150.0f) * 0.5f / 1080.0f * shorter, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Screens, JoystickScreens,
                         ::testing::Values(Screen{"portrait_540x960", 540, 960}, Screen{"landscape_1280x720", 1280, 720},
                                           Screen{"phone_390x844_at_3x", 1170, 2532},
                                           Screen{"resized_720x1280_to_960x540", 960, 540, 720, 1280}),
                         [](const ::testing::TestParamInfo<Screen>& i) { return std::string(i.param.name); });

}  // namespace
