// The app's life on a phone, through SDL's real event filter and queue.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/TypeRegistry.h"
#include "engine/input/InputState.h"
#include "engine/platform/Engine.h"

namespace sw {
namespace {

// Keeps each focus call in order of arrival, so the test can check when the call came and that it
// came once.
struct FocusLog : Behaviour {
    SW_TYPE(FocusLog)
public:
    std::vector<bool> focus;
    void OnApplicationFocus(bool hasFocus) override { focus.push_back(hasFocus); }
    static void Describe(Schema<FocusLog>&) {}
};
SW_DEFINE_TYPE(FocusLog)

TEST(AppEvents, GoingToTheBackgroundIsToldAtOnceAndStillLetsGoOfTheFinger) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    World world;
    auto* input = world.AddService(std::make_unique<InputState>());
    input->SetScreenSize(400, 800);
    auto* log = world.CreateObject("Saver")->AddComponent<FocusLog>();
    world.Step(1.0f / 60.0f);
    // SDL runs this filter inside SDL_PushEvent, before the event is queued, and hands it the
    // world as its user data.
    SDL_SetEventFilter(&AppEventFilter, &world);
    auto pump = [&] {
        input->BeginFrame();
        SDL_Event e;
        while (SDL_PollEvent(&e)) input->HandleEvent(e);
    };
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.touchId = 1;
    finger.tfinger.fingerId = 1;
    finger.tfinger.x = finger.tfinger.y = 0.5f;
    // A result of 1 means queued; 0 would mean the filter dropped the finger.
    ASSERT_EQ(SDL_PushEvent(&finger), 1);
    pump();
    // This second frame brings no new event, so a finger held still must go on counting as a
    // touch.
    pump();
    ASSERT_EQ(input->touchCount(), 1);

    SDL_Event background{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_PushEvent(&background);
    EXPECT_EQ(log->focus, std::vector<bool>{false});  // told inside the push, before any pump
    pump();
    // The cancelled touch stays listed for this frame, which is how its phase can be read.
    ASSERT_EQ(input->touchCount(), 1);
    EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(log->focus, std::vector<bool>{false});  // and only once
    // The filter points at the local world, so it comes off before the world is destroyed.
    SDL_SetEventFilter(nullptr, nullptr);
    SDL_Quit();
}

}  // namespace
}  // namespace sw
