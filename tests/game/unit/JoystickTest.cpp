// The input manager and the floating joystick, driven by a finger on the touch surface.
#include "GameFixture.h"
#include "engine/content/Content.h"
#include "engine/platform/EngineTypes.h"
#include "engine/ui/UiSystem.h"
#include "game/input/InputManager.h"
#include "game/input/JoyPad.h"

namespace {

// A place whose transfer starts when the finger lifts; its object can be switched off
// while the player stands in it.
struct Place : sw::Behaviour {
    SW_TYPE(Place)
public:
    sw::RoutineHandle CurrentDeplition;
    bool told = false;
    void OnTouch(bool touching) {
        if (touching) return;
        CurrentDeplition = StartRoutine(Transfer());
        told = true;
    }
    sw::Routine Transfer() { co_await sw::NextFrame{}; }
    static void Describe(sw::Schema<Place>&) {}
};
SW_DEFINE_TYPE(Place)

class Joystick : public GameFixture {
protected:
    std::vector<std::string> signals;
    InputManager* im = nullptr;
    JoyPad* pad = nullptr;
    glm::vec3 rest{0.0f};

    void SetUp() override {
        GameFixture::SetUp();
        sw::RegisterEngineTypes();
        sw::InstallUi(*world);
        auto* content = world->AddService(std::make_unique<sw::Content>(std::string(SW_SOURCE_DIR) + "/content", *world));
        content->AddSearchRoot(std::string(SW_SOURCE_DIR) + "/tests/scenarios/game/scenes");
        content->Install();
        ASSERT_TRUE(world->LoadSceneNow(-1, "joystick"));
        im = InputManager::Instance.Get();
        ASSERT_NE(im, nullptr);
        pad = im->Pad.Get();
        ASSERT_NE(pad, nullptr);
        Frame();
        rest = pad->transform().position();
        im->OnDrag += sw::Delegate<bool>::Lambda([this](bool b) { signals.push_back(b ? "down" : "up"); });
        im->Drag += sw::Delegate<glm::vec3, float>::Lambda([this](glm::vec3 d, float s) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "drag %.2f,%.2f x%.2f", d.x, d.z, s);
            signals.push_back(buf);
        });
        im->OnHold += sw::Delegate<bool>::Lambda([this](bool b) { signals.push_back(b ? "hold" : "hold end"); });
    }
    // A frame with the finger at `p` (bottom-left pixels), or lifted.
    void Frame(const glm::vec2* p = nullptr, sw::TouchPhase phase = sw::TouchPhase::Moved) {
        input->BeginFrame();
        if (p) input->InjectTouch(1, phase, {p->x, 1920.0f - p->y});
        world->Step(1.0f / 60.0f);
    }
    void Down(glm::vec2 p) { Frame(&p, sw::TouchPhase::Began); }
    void Move(glm::vec2 p, int frames = 1) {
        for (int i = 0; i < frames; ++i) Frame(&p);
    }
    void Up(glm::vec2 p) { Frame(&p, sw::TouchPhase::Ended); }
    int Count(const std::string& prefix) const {
        return static_cast<int>(std::count_if(signals.begin(), signals.end(),
                                               [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }
};

TEST_F(Joystick, TapRaisesDownAndUpButNoDrag) {
    Down({300, 500});
    Move({300, 500}, 3);
    Up({300, 500});
    EXPECT_EQ(signals, (std::vector<std::string>{"down", "up"}));
}

TEST_F(Joystick, QuickFlickAboveThreeTenthsOfTheThresholdRaisesOneDragOfOneAndAHalf) {
    struct Case {
        float dx;  // pixels; travel² = (dx / 1080)², the threshold is 1
        std::vector<std::string> expect;
    };
    const Case cases[] = {
        {700, {"down", "drag 1.00,0.00 x1.50", "up"}},  // travel² ≈ 0.42
        {-700, {"down", "drag -1.00,0.00 x1.50", "up"}},
        {480, {"down", "up"}},  // travel² ≈ 0.20: between a tenth and three tenths, no flick
    };
    for (const Case& c : cases) {
        signals.clear();
        Down({540, 500});
        Up({540 + c.dx, 500});
        EXPECT_EQ(signals, c.expect) << c.dx;
    }
}

TEST_F(Joystick, ATouchAfterADragOrAHoldStartsFresh) {
    Down({300, 500});
    Move({300, 500 + 1200}, 3);
    Up({300, 500 + 1200});
    signals.clear();
    Down({300, 500});  // a tap after a drag: no drag is left over
    Move({300, 500}, 3);
    Up({300, 500});
    EXPECT_EQ(signals, (std::vector<std::string>{"down", "up"}));

    Down({300, 500});
    Move({300, 500}, 65);
    Up({300, 500});
    signals.clear();
    Down({300, 500});  // a second hold is recognised like the first
    Move({300, 500}, 65);
    Up({300, 500});
    EXPECT_EQ(signals, (std::vector<std::string>{"down", "hold", "up", "hold end"}));
}

TEST_F(Joystick, HoldFiresOnceAfterTheTimeLimitAndEndsAtRelease) {
    Down({300, 500});
    Move({300, 500}, 58);
    EXPECT_EQ(Count("hold"), 0);
    Move({300, 500}, 5);
    EXPECT_EQ(signals, (std::vector<std::string>{"down", "hold"}));
    Move({300, 500}, 60);
    Up({300, 500});
    EXPECT_EQ(signals, (std::vector<std::string>{"down", "hold", "up", "hold end"}));
}

TEST_F(Joystick, DragStartEndsTheHoldAndKeepsRaisingEveryFrame) {
    Down({300, 500});
    Move({300, 500}, 70);                 // hold recognised
    Move({300, 500 + 1200}, 1);           // travel² > 1: the drag starts this frame
    EXPECT_EQ(signals[1], "hold");
    EXPECT_EQ(signals[2], "hold end");
    EXPECT_EQ(signals[3].rfind("drag 0.00,1.00", 0), 0u);
    Move({300, 500 + 1200}, 4);
    EXPECT_EQ(Count("drag"), 5);
    Up({300, 500 + 1200});
    EXPECT_EQ(signals.back(), "up");  // no second hold end
    EXPECT_EQ(Count("hold end"), 1);
}

TEST_F(Joystick, DragWithoutHoldStillEndsAHoldOnceAndCentreGivesZero) {
    im->DistanceSensitive = true;
    Down({300, 500});
    Move({300 + 1100, 500});
    EXPECT_EQ(Count("hold end"), 1);
    signals.clear();
    // Back at the pad's centre: the zero direction, with strength 0.
    const glm::vec3 centre = pad->transform().position();
    Move({centre.x, centre.y});
    ASSERT_FALSE(signals.empty());
    EXPECT_EQ(signals.back(), "drag 0.00,0.00 x0.00");
}

TEST_F(Joystick, FollowPullsThePadAtMostItsSpeedAndReleaseSendsItHome) {
    Down({300, 500});
    Move({300, 1800});  // far beyond the rim
    const glm::vec3 before = pad->transform().position();
    Move({300, 1800});
    const float step = glm::distance(pad->transform().position(), before);
    EXPECT_GT(step, 0.0f);
    EXPECT_LE(step, 35.0f / 60.0f + 1e-3f);
    Up({300, 1800});
    Frame();
    EXPECT_NEAR(glm::distance(pad->transform().position(), rest), 0.0f, 1e-3f);
    EXPECT_NEAR(pad->RectT->rect().width, 300.0f, 0.01f);  // the ring keeps its size at rest
    EXPECT_NEAR(pad->RectT->rect().height, 300.0f, 0.01f);
    EXPECT_EQ(im->Pad->Handle->transform().localPosition(), glm::vec3(0.0f));
    EXPECT_NEAR(glm::dot(im->Pad->Glow->transform().up(), glm::vec3(0, 1, 0)), 1.0f, 1e-5f);
}

TEST_F(Joystick, ReleaseResetsTheTouchEvenWhenAPlaceCannotStartItsTransfer) {
    auto* place = world->CreateObject("Place")->AddComponent<Place>();
    place->gameObject().SetActive(false);  // switched off under the standing player
    im->OnDrag += sw::Bind<&Place::OnTouch>(place);
    sw::ScopedLogCapture log;
    Down({300, 500});
    Move({300, 1500}, 2);
    Up({300, 1500});
    EXPECT_TRUE(place->told);
    EXPECT_FALSE(place->CurrentDeplition);
    EXPECT_TRUE(log.Contains("Place (Place): cannot start a routine"));
    EXPECT_FALSE(im->Touched);
    EXPECT_FALSE(im->StartDrag);
    EXPECT_FALSE(im->HasTrigeredHoldInput);
    signals.clear();
    Move({300, 1500}, 3);  // no finger on the screen: no more drags
    Frame();
    EXPECT_EQ(Count("drag"), 0);
}

TEST_F(Joystick, WithoutFollowThePadStaysAndTheHandleStopsAtTheRim) {
    pad->Follow = false;
    pad->HandleFollowSpeed = 100000;  // no speed limit, to reach the rim at once
    Down({300, 500});
    const glm::vec3 padAt = pad->transform().position();
    Move({300, 1800}, 3);
    EXPECT_EQ(pad->transform().position(), padAt);
    EXPECT_NEAR(glm::length(pad->Handle->transform().localPosition()), pad->HandleRange, 1e-3f);
    EXPECT_NEAR(pad->HandleRange, 300 * 0.5f - 100 * 0.5f, 0.01f);
}

TEST_F(Joystick, OnlyTheFingerRoutedToTheSurfaceSteers) {
    // Finger 3 comes down while finger 2 holds the surface, so it is never routed; once 2
    // has lifted, the next finger down (4) is the one the joystick follows, although 3
    // is still the oldest touch on the screen.
    using Phase = sw::TouchPhase;
    auto frame = [&](int id, Phase phase, glm::vec2 p) {
        input->BeginFrame();
        input->InjectTouch(id, phase, {p.x, 1920.0f - p.y});
        world->Step(1.0f / 60.0f);
    };
    frame(2, Phase::Began, {300, 500});
    frame(3, Phase::Began, {900, 1500});
    frame(2, Phase::Ended, {300, 500});
    frame(4, Phase::Began, {200, 800});
    frame(4, Phase::Moved, {200 + 1200, 800});
    EXPECT_EQ(signals, (std::vector<std::string>{"down", "up", "down", "hold end", "drag 1.00,0.00 x1.00"}));
    EXPECT_NEAR(im->DragStartPosition.x, 200.0f, 1e-3f);
}

}  // namespace
