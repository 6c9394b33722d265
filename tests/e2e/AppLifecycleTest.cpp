// Going to the background on a phone: the OS may give no more time after the event, so
// the game must have saved and committed before SDL hands the event on. Runs the real
// content in a window on SDL's offscreen driver, where the lifecycle filter is installed.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "game/GameSetup.h"
#include "tests/e2e/HeadlessGame.h"
#include "tests/support/DriverAllocations.h"
#include "tests/support/CommittedValue.h"

namespace {

TEST(AppLifecycle, BackgroundAndTerminateSaveAndCommitBeforeTheEventReturns) {
    sw::RegisterEngineTypes();
    RegisterGameTypes();
    const Uint32 events[] = {SDL_APP_WILLENTERBACKGROUND, SDL_APP_TERMINATING};
    for (Uint32 type : events) {
        ResetGameStatics();
        const std::string data = FreshDataDir(("lifecycle-" + std::to_string(type)).c_str());
        auto engine = std::make_unique<sw::Engine>(Offscreen(data, 12));
        ConfigureGame(*engine);
        int before = 0, after = 0;
        engine->beforeFrame = [&](sw::World& w) {
            if (w.clock().frameCount != 10) return;
            before = sw::test::CommittedInt(data, "Player_Storage_Gift1");
            SDL_Event e{};
            e.type = type;
            SDL_PushEvent(&e);  // SDL runs the lifecycle filter inside this call
            after = sw::test::CommittedInt(data, "Player_Storage_Gift1");
        };
        {
            [[maybe_unused]] sw::test::DriverAllocations driver;
            if (!engine->Init()) GTEST_SKIP() << "no offscreen OpenGL ES 3.0 context";
        }
        ASSERT_EQ(engine->Run(), 0);
        {
            [[maybe_unused]] sw::test::DriverAllocations driver;
            engine.reset();
        }
        EXPECT_EQ(before, -1) << type;  // nothing of the player's had been saved yet
        EXPECT_EQ(after, 0) << type;    // the level signal ran and the store committed
        std::filesystem::remove_all(data);
    }
    ResetGameStatics();
}

}  // namespace
