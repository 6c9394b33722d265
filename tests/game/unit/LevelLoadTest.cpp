// Boot, the save signals and the level change.
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <limits>

#include "GameFixture.h"
#include "game/core/LevelLoad.h"
#include "game/items/StartResource.h"

namespace {

// Drives the level loader through boot, its save signals and the change to the next level. The
// scene loader given to the world only counts calls and activates an empty scene, so no content is
// needed. Tests write the stored level before Boot, because the loader reads it as it starts, and
// then subscribe to the static signals. Time, focus loss, quitting or LoadNextLevel raises them,
// and the store and the counters show the outcome. A derived fixture repeats the level change with
// the store in a file.
class LevelFlow : public GameFixture {
protected:
    int loads = 0;
    LevelLoad* loader = nullptr;
    void SetUp() override {
        GameFixture::SetUp();
        world->SetSceneLoader([this](sw::World& w, int index, const std::string&) {
            ++loads;
            w.ActivateScene(w.BeginScene(index, "game"));
            return true;
        });
    }
    void Boot() {
        loader = world->CreateObject("LevelLoad")->AddComponent<LevelLoad>();
        // Boot returns only after two frames, by which time the component has started and the
        // first scene load has been counted.
        Frames(2);
    }
};

TEST_F(LevelFlow, FirstLaunchIsLevelZeroAndLoadsTheGameSceneOnce) {
    Boot();
    EXPECT_EQ(LevelLoad::CurrentLevel, 0);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(world->activeSceneBuildIndex(), 1);
    EXPECT_TRUE(loader->gameObject().activeInHierarchy());  // survived the load
}

TEST_F(LevelFlow, StoredLevelIsBoundedToTheLevelsThatExist) {
    struct Case {
        int32_t stored, level;
        bool logged;
    };
    // Levels run from 0 to 7. A stored value inside that range is taken silently; one outside is
    // moved to the nearer end and logged with the value found, so 1000 gives 7 and -5 gives 0.
    const Case cases[] = {{5, 5, false}, {7, 7, false}, {1000, 7, true}, {-5, 0, true},
                          {std::numeric_limits<int32_t>::max(), 7, true}, {std::numeric_limits<int32_t>::min(), 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // One test body covers all the cases, so each gets a fresh world, store and set of statics
        // by running the fixture's own steps by hand.
        TearDown();
        SetUp();
        store().SetInt("Level_", c.stored);
        // The capture has to be open before Boot, since the message is logged while the loader
        // starts.
        sw::ScopedLogCapture log;
        Boot();
        EXPECT_EQ(LevelLoad::CurrentLevel, c.level);
        EXPECT_EQ(log.Contains("Level_ holds " + std::to_string(c.stored)), c.logged);
        LevelLoad::LoadNextLevel();  // never past the last level, never overflowing
        // A stored 5 moves on to 6, and -5, read as 0, moves on to 1, while 7 stays at 7.
        EXPECT_EQ(LevelLoad::CurrentLevel, std::min(c.level + 1, 7));
    }
}

TEST_F(LevelFlow, AutosaveRaisesBothSignalsEveryIntervalOfPlay) {
    // Boot is not used here: it would run two frames before the interval could be set and throw
    // off the frame counts below.
    loader = world->CreateObject("LevelLoad")->AddComponent<LevelLoad>();
    loader->AutosaveInterval = 2.0f;
    std::vector<std::pair<double, std::string>> calls;
    LevelLoad::OnSaveData += sw::Delegate<>::Lambda([&] { calls.emplace_back(world->clock().time, "level"); });
    LevelLoad::OnPermanantSaveData += sw::Delegate<>::Lambda([&] { calls.emplace_back(world->clock().time, "permanent"); });
    // At 60 frames a second 119 frames are about 1.98 s, just short of the interval; two more
    // reach 2.02 s and pass it once.
    Frames(119);
    EXPECT_TRUE(calls.empty());
    Frames(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].second, "level");
    EXPECT_EQ(calls[1].second, "permanent");
    EXPECT_NEAR(calls[0].first, 2.0, 0.02);
    Frames(120);
    EXPECT_EQ(calls.size(), 4u) << "and again after the next interval";
}


TEST_F(LevelFlow, FocusLossAndQuitRaiseLevelThenPermanentEveryTime) {
    Boot();
    std::vector<std::string> calls;
    LevelLoad::OnSaveData += sw::Delegate<>::Lambda([&] { calls.push_back("level"); });
    LevelLoad::OnPermanantSaveData += sw::Delegate<>::Lambda([&] { calls.push_back("permanent"); });
    world->NotifyFocus(false);
    world->NotifyFocus(true);  // regaining focus does nothing
    world->NotifyFocus(false);
    world->NotifyQuit();
    // Two focus losses and one quit make three pairs, each with the level signal first.
    EXPECT_EQ(calls, (std::vector<std::string>{"level", "permanent", "level", "permanent", "level", "permanent"}));
}

TEST_F(LevelFlow, LoadNextLevelWipesAndKeepsOnlyWhatPermanentSubscribersWriteBack) {
    store().SetInt("Level_", 3);
    Boot();
    store().SetInt("Player_Storage_Gift1", 4);
    store().SetInt("sfx", 0);
    store().SetInt("StartResource", 1);
    int levelSaves = 0, sceneChanges = 0;
    LevelLoad::OnSaveData += sw::Delegate<>::Lambda([&] { ++levelSaves; });
    LevelLoad::OnSceneChange += sw::Delegate<>::Lambda([&] { ++sceneChanges; });
    // The value survives because this signal is raised after the wipe; a key that no subscriber
    // writes back is lost, as the three checked below are.
    LevelLoad::OnPermanantSaveData += sw::Delegate<>::Lambda([&] { store().SetInt("UpgradeLevel", 2); });
    LevelLoad::LoadNextLevel();
    EXPECT_EQ(sceneChanges, 1);
    EXPECT_EQ(levelSaves, 0);
    // The signals are static and outlive the scene, so handlers left in them would go on running
    // for objects of the old level.
    EXPECT_TRUE(LevelLoad::OnSaveData.IsEmpty() && LevelLoad::OnPermanantSaveData.IsEmpty() &&
                LevelLoad::OnSceneChange.IsEmpty());
    EXPECT_EQ(store().GetInt("Level_"), 4);
    EXPECT_EQ(store().GetInt("UpgradeLevel"), 2);
    for (const char* gone : {"Player_Storage_Gift1", "sfx", "StartResource"}) EXPECT_FALSE(store().HasKey(gone)) << gone;
    Frames(1);
    // One load came from Boot and the second from the level change.
    EXPECT_EQ(loads, 2);
    world->NotifyFocus(false);  // nothing from before the change is called
    EXPECT_EQ(levelSaves, 0);
}

TEST_F(LevelFlow, AFailingSubscriberStopsNeitherTheOthersNorTheNextSignal) {
    store().SetInt("Level_", 3);
    Boot();
    int levelSaves = 0;
    auto fails = [] { throw sw::GameError("cannot save"); };
    LevelLoad::OnSaveData += sw::Delegate<>::Lambda(fails);
    LevelLoad::OnSaveData += sw::Delegate<>::Lambda([&] { ++levelSaves; });
    LevelLoad::OnPermanantSaveData += sw::Delegate<>::Lambda(fails);
    LevelLoad::OnPermanantSaveData += sw::Delegate<>::Lambda([&] { store().SetInt("UpgradeLevel", 2); });
    sw::ScopedLogCapture log;
    world->NotifyFocus(false);
    EXPECT_EQ(levelSaves, 1);
    EXPECT_EQ(store().GetInt("UpgradeLevel"), 2);
    // With the key removed, the 2 read after the level change can only come from the rewrite
    // during that change.
    store().DeleteKey("UpgradeLevel");
    LevelLoad::LoadNextLevel();  // the wipe is followed by the rewrite and the new level
    EXPECT_EQ(store().GetInt("UpgradeLevel"), 2);
    EXPECT_EQ(store().GetInt("Level_", -1), 4);
    // The focus loss runs both failing handlers, and the level change runs only the permanent one,
    // which makes three.
    EXPECT_EQ(log.Count("cannot save"), 3u);
}

// The same flow with the store in a file, looked at from outside the game.
class LevelFlowOnDisk : public LevelFlow {
protected:
    // The process id keeps test processes that run at the same time out of each other's directory.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("sw_levelflow_" + std::to_string(::getpid()));
    std::unique_ptr<sw::SettingsStore> MakeStore() override {
        // Files left by a run that ended early would otherwise be read as this test's save.
        std::filesystem::remove_all(dir);
        return sw::SettingsStore::Open(dir);
    }
    void TearDown() override {
        // The world owns the store, so it is destroyed first and the file is no longer in use when
        // its directory goes.
        LevelFlow::TearDown();
        std::filesystem::remove_all(dir);
    }
    // Every row of the file as key=value, as another program reads it.
    std::string OnDisk() {
        sqlite3* db = nullptr;
        // A second connection sees only what has been committed, so changes still pending in the
        // game's store do not show up here.
        sqlite3_open((dir / "save.db").c_str(), &db);
        sqlite3_stmt* s = nullptr;
        std::string out;
        // Sorting by key gives the rows a fixed order, which lets tests compare the whole file
        // with one string.
        sqlite3_prepare_v2(db, "SELECT key || '=' || value FROM settings ORDER BY key", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) out += (out.empty() ? "" : " ") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
    void SaveLevelThree() {
        store().SetInt("Level_", 3);
        store().SetInt("Player_Storage_Gift1", 4);
        store().SetInt("UpgradeLevel", 1);
        // The commit puts the old level on disk at once, so a later read can tell an untouched
        // save from a changed one.
        ASSERT_TRUE(store().Commit());
    }
};

TEST_F(LevelFlowOnDisk, LevelChangeIsOnDiskAsOneWholeAsSoonAsItIsMade) {
    SaveLevelThree();
    Boot();
    LevelLoad::OnPermanantSaveData += sw::Delegate<>::Lambda([&] { store().SetInt("UpgradeLevel", 2); });
    LevelLoad::LoadNextLevel();
    // No frame has run since LoadNextLevel, so the change must have committed itself, with the
    // wipe, the rewrite and the new level together.
    EXPECT_EQ(OnDisk(), "Level_=4 UpgradeLevel=2") << "before the frame ends";
}

TEST_F(LevelFlowOnDisk, FailingPermanentSubscriberNeverLeavesAStoreWithoutItsLevel) {
    SaveLevelThree();
    Boot();
    LevelLoad::OnPermanantSaveData += sw::Delegate<>::Lambda([&] { throw sw::GameError("cannot write back"); });
    LevelLoad::OnPermanantSaveData += sw::Delegate<>::Lambda([&] { store().SetInt("UpgradeLevel", 2); });
    sw::ScopedLogCapture log;
    // The test accepts a failure that escapes the call as well as one handled inside; what counts
    // is the state left behind.
    try {
        LevelLoad::LoadNextLevel();
    } catch (const sw::GameError&) {
    }
    Frames(1);
    const std::string disk = OnDisk();
    // Either the old level as it was, or the new one with what was written back.
    EXPECT_TRUE(disk == "Level_=3 Player_Storage_Gift1=4 UpgradeLevel=1" || disk == "Level_=4 UpgradeLevel=2") << disk;
    // The level in memory must match the stored one; the default of -1 makes a missing key fail,
    // as no level has that number.
    EXPECT_EQ(store().GetInt("Level_", -1), LevelLoad::CurrentLevel);
}

TEST_F(LevelFlow, LastLevelIsReplayed) {
    store().SetInt("Level_", 7);
    Boot();
    LevelLoad::LoadNextLevel();
    EXPECT_EQ(LevelLoad::CurrentLevel, 7);
    EXPECT_EQ(store().GetInt("Level_"), 7);
    Frames(1);
    // The level number stays at 7, yet the scene is loaded again, so the count goes from one to
    // two.
    EXPECT_EQ(loads, 2);
}

}  // namespace
