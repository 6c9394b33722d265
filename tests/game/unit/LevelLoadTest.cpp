// Boot, the save signals and the level change.
#include "GameFixture.h"
#include "game/core/LevelLoad.h"

namespace {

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

TEST_F(LevelFlow, StoredLevelIsUsedAsRead) {
    store().SetInt("Level_", 12);
    Boot();
    EXPECT_EQ(LevelLoad::CurrentLevel, 12);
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
    LevelLoad::OnPermanantSaveData += sw::Delegate<>::Lambda([&] { store().SetInt("UpgradeLevel", 2); });
    LevelLoad::LoadNextLevel();
    EXPECT_EQ(sceneChanges, 1);
    EXPECT_EQ(levelSaves, 0);
    EXPECT_TRUE(LevelLoad::OnSaveData.IsEmpty() && LevelLoad::OnPermanantSaveData.IsEmpty() &&
                LevelLoad::OnSceneChange.IsEmpty());
    EXPECT_EQ(store().GetInt("Level_"), 4);
    EXPECT_EQ(store().GetInt("UpgradeLevel"), 2);
    for (const char* gone : {"Player_Storage_Gift1", "sfx", "StartResource"}) EXPECT_FALSE(store().HasKey(gone)) << gone;
    Frames(1);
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
    store().DeleteKey("UpgradeLevel");
    LevelLoad::LoadNextLevel();  // the wipe is followed by the rewrite and the new level
    EXPECT_EQ(store().GetInt("UpgradeLevel"), 2);
    EXPECT_EQ(store().GetInt("Level_", -1), 4);
    EXPECT_EQ(log.Count("cannot save"), 3u);
}

TEST_F(LevelFlow, LastLevelIsReplayed) {
    store().SetInt("Level_", 7);
    Boot();
    LevelLoad::LoadNextLevel();
    EXPECT_EQ(LevelLoad::CurrentLevel, 7);
    EXPECT_EQ(store().GetInt("Level_"), 7);
    Frames(1);
    EXPECT_EQ(loads, 2);
}

}  // namespace
