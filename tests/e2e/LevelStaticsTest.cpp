// Static state (singletons, registries, queues, save signals) outlives every scene: two
// levels played in a row must start from the same static state, or something of the
// first level leaks into the next.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/StaticState.h"
#include "engine/input/InputState.h"
#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "game/GameSetup.h"
#include "game/core/LevelLoad.h"
#include "game/items/PlayerController.h"
#include "tests/e2e/HeadlessGame.h"

namespace {

TEST(LevelStatics, TwoLevelsInARowStartFromTheSameStaticState) {
    sw::RegisterEngineTypes();
    RegisterGameTypes();
    ResetGameStatics();
    const std::string data = FreshDataDir("statics");
    std::vector<std::string> starts;  // the static state a few frames into each level
    {
        sw::Engine engine(Headless(data, 400));
        ConfigureGame(engine);
        uint64_t loads = 0;
        long loadedAt = -1;
        engine.beforeFrame = [&](sw::World& w) {
            const long f = static_cast<long>(w.clock().frameCount);
            if (w.sceneLoadCount() != loads) {
                loads = w.sceneLoadCount();
                loadedAt = f;
            }
            if (loadedAt >= 0 && f == loadedAt + 20 && PlayerController::Instance)
                starts.push_back(sw::StaticState::DescribeAll());
            // Level 0 is played a little (a drag walks the player and moves the joystick),
            // then the level ends.
            auto* input = w.Service<sw::InputState>();
            if (starts.size() == 1 && f == loadedAt + 30) input->InjectTouch(1, sw::TouchPhase::Began, {540, 1500});
            if (starts.size() == 1 && f > loadedAt + 30 && f < loadedAt + 90)
                input->InjectTouch(1, sw::TouchPhase::Moved, {540, 1300});
            if (starts.size() == 1 && f == loadedAt + 90) input->InjectTouch(1, sw::TouchPhase::Ended, {540, 1300});
            if (starts.size() == 1 && f == loadedAt + 120) LevelLoad::LoadNextLevel();
        };
        ASSERT_TRUE(engine.Init());
        ASSERT_EQ(engine.Run(), 0);
        EXPECT_EQ(LevelLoad::CurrentLevel, 1);
    }
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], starts[1]);
    EXPECT_GE(sw::StaticState::Count(), 8u) << starts[0];

    // One call resets every registered class.
    ResetGameStatics();
    EXPECT_FALSE(PlayerController::Instance);
    EXPECT_TRUE(LevelLoad::OnSaveData.IsEmpty());
    EXPECT_EQ(LevelLoad::CurrentLevel, 0);
    std::filesystem::remove_all(data);
}

}  // namespace
