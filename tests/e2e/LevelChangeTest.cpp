// The shipped yard, headless, from a save that has the gift factory built and the
// sleigh's gifts on the player's back: a finger walks the player into the loading area,
// the sleigh is paid, the character takes the seat, the sleigh leaves and the next level
// starts with only the permanent keys kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreSystem.h"
#include "game/GameSetup.h"
#include "game/core/LevelLoad.h"
#include "game/core/PrefsCodec.h"
#include "game/items/PlayerController.h"
#include "game/production/Factory_gift1.h"
#include "game/progression/Sleigh.h"
#include "game/progression/Statuemanager.h"
#include "game/spending/UpgradeArea.h"

namespace {

// Drives one full engine run from a seeded save and checks the outcome three ways: flags raised
// while frames pass, the settings file reopened afterwards, and the JSON report. Seed has to
// commit before Run, because both use the same data directory. Live game state can only be sampled
// inside the two callbacks, since Run resets the game statics before it returns.
constexpr const char* kFactoryArea = "04cbd5f5-0ded-4ee0-b138-4dd86a20e27b";
constexpr const char* kSleighArea = "5c2d8e4f-7a1b-4c3d-9e5f-6a7b8c9d0e1f";

std::string FreshDataDir(const char* name) {
    // The process id keeps test processes running side by side apart, and the removal clears what
    // an earlier process with the same id may have left.
    auto dir = std::filesystem::temp_directory_path() /
               ("sleighworks-e2e-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

class LevelChange : public ::testing::Test {
protected:
    void SetUp() override {
        sw::RegisterEngineTypes();
        RegisterGameTypes();
        // Statics outlive a test, so they are reset on entry as well as in TearDown; a test that
        // ran earlier in this process cannot leak into this one.
        ResetGameStatics();
        data = FreshDataDir("level-change");
    }
    void TearDown() override {
        ResetGameStatics();
        std::filesystem::remove_all(data);
    }
    void Seed(const std::function<void(sw::SettingsStore&)>& fill) {
        auto store = sw::SettingsStore::Open(data);
        fill(*store);
        // Written out here because the engine reads its save from the same directory when Run
        // starts.
        store->Commit();
    }
    // Runs the game; `each` sees the world before every frame, `atEnd` after the last.
    void Run(long frames, const std::function<void(sw::World&, long)>& each,
             const std::function<void(sw::World&)>& atEnd) {
        sw::EngineOptions o;
        o.headless = true;
        o.frames = frames;
        o.dataDir = data;
        o.report = data + "/report.json";
        o.contentDir = std::string(SW_SOURCE_DIR) + "/content";
        sw::Engine engine(o);
        ConfigureGame(engine);
        engine.beforeFrame = [&](sw::World& w) { each(w, static_cast<long>(w.clock().frameCount)); };
        // A failed ASSERT leaves only Run, skipping atEnd; the test body carries on with its
        // initial values, such as levelAtEnd at -1.
        ASSERT_TRUE(engine.Init());
        ASSERT_EQ(engine.Run(), 0);
        // Has to come before the reset below, while the world and the static game state still hold
        // their final values.
        atEnd(engine.world());
        ResetGameStatics();
    }
    // A finger held and dragged upwards from frame `from` until the player is past `z`.
    static void WalkNorthUntil(sw::World& w, long f, long from, float z, bool& lifted) {
        auto* input = w.Service<sw::InputState>();
        PlayerController* p = PlayerController::Instance.Get();
        if (f == from) input->InjectTouch(1, sw::TouchPhase::Began, {540, 1500});
        // Ten steps of 20 pixels: with from = 30, y is 1480 at frame 31 and 1300 at frame 40.
        // After that no event is sent, so the finger stays down at 1300 until the player passes z.
        if (f > from && f <= from + 10) input->InjectTouch(1, sw::TouchPhase::Moved, {540, 1500 - 20.0f * (f - from)});
        if (f > from + 10 && !lifted && p && p->transform().position().z > z) {
            input->InjectTouch(1, sw::TouchPhase::Ended, {540, 1300});
            // Makes sure Ended is sent once, and tells the caller that the walk is over.
            lifted = true;
        }
    }
    std::string data;
};

TEST_F(LevelChange, PayingTheSleighBoardsTheCharacterAndStartsTheNextLevelWithOnlyPermanentKeys) {
    Seed([](sw::SettingsStore& s) {
        s.SetInt("Level_", 1);
        s.SetInt(kFactoryArea, 1);
        s.SetInt("Player_Storage_Gift1", 30);
        s.SetInt("UpgradeLevel", 1);
        PrefsCodec::SetIntArray(s, "FocuesBuildings", {static_cast<int32_t>(BuildingType::ResearchStation)});
    });
    sw::ScopedLogCapture log;
    bool lifted = false, boarded = false, seated = false;
    int levelAtEnd = -1;
    long changedAt = -1;
    Run(
        1500,
        [&](sw::World& w, long f) {
            WalkNorthUntil(w, f, 30, 21.5f, lifted);
            PlayerController* p = PlayerController::Instance.Get();
            // Level 1 is required so that a player who cannot move yet in the next level does not
            // count as boarded.
            if (p && !p->CanMove && lifted && !boarded && LevelLoad::CurrentLevel == 1) boarded = true;
            if (p && Sleigh::Instance && !seated && LevelLoad::CurrentLevel == 1 &&
                p->Graphics && p->Graphics->parent() == Sleigh::Instance->SantaPoint.Get())
                seated = true;
            // Keeps the first frame that sees level 2; -1 means it never came.
            if (changedAt < 0 && LevelLoad::CurrentLevel == 2) changedAt = f;
        },
        [&](sw::World&) { levelAtEnd = LevelLoad::CurrentLevel; });
    EXPECT_TRUE(lifted) << "the finger should have walked the player into the loading area";
    EXPECT_TRUE(boarded) << "paying the sleigh unplugs the player";
    EXPECT_TRUE(seated) << "the character's graphics end on the sleigh's seat";
    EXPECT_EQ(levelAtEnd, 2);
    EXPECT_GT(changedAt, 0);
    for (const sw::LogLine& line : log.Lines()) EXPECT_NE(line.level, sw::LogLevel::Error) << line.text;

    // The file: the new level, research and shown buildings kept, the level's keys gone.
    auto store = sw::SettingsStore::Open(data);
    // The default of -1 tells a missing key from a stored value.
    EXPECT_EQ(store->GetInt("Level_", -1), 2);
    EXPECT_EQ(store->GetInt("UpgradeLevel", -1), 1);
    EXPECT_EQ(PrefsCodec::GetIntArray(*store, "FocuesBuildings"),
              std::vector<int32_t>{static_cast<int32_t>(BuildingType::ResearchStation)});
    EXPECT_EQ(PrefsCodec::GetIntArray(*store, "ShowedCities"), (std::vector<int32_t>{1, 2}));
    // Seeded as 1 above, so its absence shows that the level change removed it.
    EXPECT_FALSE(store->HasKey(kFactoryArea));
    EXPECT_FALSE(store->HasKey(std::string(kSleighArea) + "1"));
    // Passes for a missing key as well as a stored 0; either way the 30 seeded gifts are gone.
    EXPECT_EQ(store->GetInt("Player_Storage_Gift1", 0), 0);
    store.reset();

    std::ifstream in(data + "/report.json");
    const nlohmann::json report = nlohmann::json::parse(in);
    EXPECT_EQ(report["level"], 2);
    EXPECT_EQ(report["levels_completed"], 2);
    EXPECT_EQ(report["research_level"], 1);
}

}  // namespace
