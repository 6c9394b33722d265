/*
 * Drives the input state with SDL events and with injected touches, and checks what a game would
 * read in each frame. Helpers push events onto the SDL queue; a frame clears the per-frame state
 * and then drains that queue into the input object. Events pushed before a frame therefore show up
 * in it, and the checks that follow see that frame alone. The queue is shared by the whole suite,
 * so it is emptied before each test.
 */
#include "engine/input/InputState.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace sw {
namespace {

// Events go through SDL's real queue: pushed, pumped, then handed over one by one.
class InputTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Set before SDL starts, because SDL reads it when it picks a video driver; the dummy
        // driver needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Finger positions are fractions of this size, so (0.25, 0.5) becomes pixel (100, 400).
        input.SetScreenSize(400, 800);
    }

    static void Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = device;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        // SDL returns 1 for a queued event, 0 for a filtered one and a negative value on failure.
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // Positions are in pixels here, unlike those of fingers. The which argument tells a real mouse
    // from one SDL makes out of a touch. The name hides the enum of the same name inside the
    // fixture, so tests write sw::MouseButton, and sw::Key for the same reason.
    static void MouseButton(Uint32 type, Uint32 which, Uint8 button, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void MouseMotion(Uint32 which, int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void Key(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.repeat = repeat;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void Pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) input.HandleEvent(e);
    }
    // The next frame: per-frame state is cleared, then this frame's events arrive.
    void Frame() {
        // Must come before the events: the other way round, a press would be cleared before a test
        // could see it.
        input.BeginFrame();
        Pump();
    }

    InputState input;
};

TEST_F(InputTest, FingerGoesThroughItsPhasesInPixels) {
    Finger(SDL_FINGERDOWN, 5, 0.25f, 0.5f);
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 5);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(100.0f, 400.0f));
    // Halfway down the screen both origins give the same value, 800 - 400 = 400; the later check,
    // 800 - 100 = 700, tells them apart.
    EXPECT_EQ(input.ScreenToBottomLeft(input.GetTouch(0).position), glm::vec2(100.0f, 400.0f));

    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);

    Finger(SDL_FINGERMOTION, 5, 0.5f, 0.25f);
    // Two moves in one frame count as one: the position is the last, and the delta runs from the
    // previous frame, 200 - 100 = 100 and 100 - 400 = -300.
    Finger(SDL_FINGERMOTION, 5, 0.5f, 0.125f);
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(200.0f, 100.0f));
    EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(100.0f, -300.0f));
    EXPECT_EQ(input.ScreenToBottomLeft(input.GetTouch(0).position), glm::vec2(200.0f, 700.0f));

    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(0.0f));

    Finger(SDL_FINGERUP, 5, 0.5f, 0.125f);
    Frame();
    // A lifted finger stays in the list for one frame, so that its end can be read, and is gone in
    // the next.
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);

    Frame();
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_THROW(input.GetTouch(0), std::out_of_range);
}

TEST_F(InputTest, QuickTapsAreSeenBeganThenEnded) {
    // Down and up within one frame, then down, up, down again within one frame.
    Finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f);
    // The lift is held back a frame, together with its position: the touch begins at 0.1 * 400 =
    // 40 and ends at 0.2 * 400 = 80.
    Finger(SDL_FINGERUP, 1, 0.2f, 0.1f);
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(40.0f, 80.0f));
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(80.0f, 80.0f));
    Frame();
    EXPECT_EQ(input.touchCount(), 0);

    Finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f);
    Frame();
    // A second frame takes the touch past its beginning, so the lift below can show at once.
    Frame();
    Finger(SDL_FINGERUP, 2, 0.5f, 0.5f);
    // The same finger id comes down again before its old touch has been seen to end. The end is
    // shown first and the new beginning waits a frame, so there is one touch in each.
    Finger(SDL_FINGERDOWN, 2, 0.75f, 0.5f);
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(300.0f, 400.0f));
}

// Runs one script through the SDL queue and through direct injection, and requires the same
// touches after each frame.
TEST_F(InputTest, InjectedTouchesMatchFingerEvents) {
    struct Step {
        TouchPhase phase;
        SDL_FingerID id;
        float x, y;
        bool newFrame;
    };
    // A step marked true opens a new frame. Finger 3 goes down and up within one frame, so the
    // held-back lift is compared as well.
    const Step script[] = {
        {TouchPhase::Began, 1, 0.5f, 0.5f, true},    {TouchPhase::Began, 2, 0.1f, 0.9f, false},
        {TouchPhase::Moved, 1, 0.6f, 0.5f, true},    {TouchPhase::Ended, 2, 0.1f, 0.9f, false},
        {TouchPhase::Moved, 1, 0.7f, 0.4f, true},    {TouchPhase::Began, 3, 0.3f, 0.3f, true},
        {TouchPhase::Ended, 3, 0.3f, 0.3f, false},   {TouchPhase::Ended, 1, 0.7f, 0.4f, true},
    };
    InputState injected;
    injected.SetScreenSize(400, 800);
    // A count that differs leaves only this lambda, which keeps the loop below from reading past
    // the shorter list.
    auto compare = [&] {
        ASSERT_EQ(input.touchCount(), injected.touchCount());
        for (int i = 0; i < input.touchCount(); ++i) {
            EXPECT_EQ(input.GetTouch(i).fingerId, injected.GetTouch(i).fingerId);
            EXPECT_EQ(input.GetTouch(i).phase, injected.GetTouch(i).phase);
            EXPECT_EQ(input.GetTouch(i).position, injected.GetTouch(i).position);
            EXPECT_EQ(input.GetTouch(i).deltaPosition, injected.GetTouch(i).deltaPosition);
        }
    };
    // Indexed by the touch phase, so it depends on the order of that enum. The third slot has no
    // finger event, and the script does not use that phase.
    const Uint32 type[] = {SDL_FINGERDOWN, SDL_FINGERMOTION, 0, SDL_FINGERUP};
    for (const Step& s : script) {
        if (s.newFrame) {
            // Injected touches arrive at once but finger events wait in the queue, so they are
            // delivered before the comparison and before both sides start the next frame.
            Pump();
            compare();
            input.BeginFrame();
            injected.BeginFrame();
        }
        Finger(type[static_cast<int>(s.phase)], s.id, s.x, s.y);
        injected.InjectTouch(s.id, s.phase, {s.x * 400.0f, s.y * 800.0f});
    }
    // The script ends without comparing its last frame. The first round does that, and the others
    // show that both sides run empty.
    for (int i = 0; i < 3; ++i) {
        Pump();
        compare();
        input.BeginFrame();
        injected.BeginFrame();
    }
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputTest, MouseArrivesAsFingerAndTouchMouseEventsAreDropped) {
    // The desktop mouse: SDL sends the real button event and a finger from the mouse device.
    MouseButton(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, 100, 300);
    // A finger from the mouse device counts as a touch, so one click gives both a touch and a
    // button press.
    Finger(SDL_FINGERDOWN, 0, 0.25f, 0.375f, SDL_MOUSE_TOUCHID);
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(100.0f, 300.0f));
    EXPECT_TRUE(input.GetMouseButton(sw::MouseButton::Left));
    EXPECT_TRUE(input.GetMouseButtonDown(sw::MouseButton::Left));
    EXPECT_FALSE(input.GetMouseButton(sw::MouseButton::Right));
    EXPECT_EQ(input.mousePosition(), glm::vec2(100.0f, 300.0f));

    MouseMotion(0, 200, 300);
    Finger(SDL_FINGERMOTION, 0, 0.5f, 0.375f, SDL_MOUSE_TOUCHID);
    MouseButton(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, 200, 300);
    Finger(SDL_FINGERUP, 0, 0.5f, 0.375f, SDL_MOUSE_TOUCHID);
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_FALSE(input.GetMouseButtonDown(sw::MouseButton::Left));
    EXPECT_TRUE(input.GetMouseButtonUp(sw::MouseButton::Left));
    EXPECT_FALSE(input.GetMouseButton(sw::MouseButton::Left));
    EXPECT_EQ(input.mousePosition(), glm::vec2(200.0f, 300.0f));

    // A real touch screen: SDL adds mouse events made from the finger; only the finger counts.
    Finger(SDL_FINGERDOWN, 9, 0.75f, 0.75f);
    // Dropped because of its device id: the mouse stays at (200, 300), where the real one left it,
    // and does not jump to (300, 600).
    MouseMotion(SDL_TOUCH_MOUSEID, 300, 600);
    MouseButton(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 300, 600);
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 9);
    EXPECT_FALSE(input.GetMouseButton(sw::MouseButton::Left));
    EXPECT_FALSE(input.GetMouseButtonDown(sw::MouseButton::Left));
    EXPECT_EQ(input.mousePosition(), glm::vec2(200.0f, 300.0f));
}

TEST_F(InputTest, KeyDownLastsOneFrameAndHeldUntilUp) {
    Key(SDL_KEYDOWN, SDLK_SPACE);
    Frame();
    EXPECT_TRUE(input.GetKeyDown(sw::Key::Space));
    EXPECT_TRUE(input.GetKey(sw::Key::Space));
    EXPECT_FALSE(input.GetKeyDown(sw::Key::A));

    Key(SDL_KEYDOWN, SDLK_SPACE, 1);  // auto-repeat while held
    Frame();
    EXPECT_FALSE(input.GetKeyDown(sw::Key::Space));
    EXPECT_TRUE(input.GetKey(sw::Key::Space));

    Key(SDL_KEYUP, SDLK_SPACE);
    Frame();
    EXPECT_FALSE(input.GetKey(sw::Key::Space));
    EXPECT_TRUE(input.GetKeyUp(sw::Key::Space));
    Frame();
    EXPECT_FALSE(input.GetKeyUp(sw::Key::Space));

    // Pressed and released between two frames: still seen going down.
    Key(SDL_KEYDOWN, SDLK_ESCAPE);
    Key(SDL_KEYUP, SDLK_ESCAPE);
    Frame();
    EXPECT_TRUE(input.GetKeyDown(sw::Key::Escape));
    // Unlike a quick tap, a quick key press is not stretched over two frames: it is seen going
    // down while already no longer held.
    EXPECT_FALSE(input.GetKey(sw::Key::Escape));
}

TEST_F(InputTest, FocusLossLetsGoOfEverything) {
    Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    Key(SDL_KEYDOWN, SDLK_w);
    MouseButton(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, 10, 10);
    Frame();
    // This second frame makes the finger, key and button long held, so what changes next comes
    // from the focus event.
    Frame();

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    // Canceled instead of Ended, so a game can tell an interrupted touch from a real lift. The key
    // does report going up, although no key event was sent.
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_FALSE(input.GetKey(sw::Key::W));
    EXPECT_TRUE(input.GetKeyUp(sw::Key::W));
    EXPECT_FALSE(input.GetMouseButton(sw::MouseButton::Left));

    // The finger's late lift changes nothing; the touch is gone next frame.
    Finger(SDL_FINGERUP, 1, 0.5f, 0.5f);
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
}

}  // namespace
}  // namespace sw
