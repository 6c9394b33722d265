// The real content, headless, driven by a scripted finger: walk over the start heap,
// pick it up, lose focus, and come back in a second run on the same data directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/audio/RecordingMixer.h"
#include "engine/input/InputState.h"
#include "engine/platform/Engine.h"
#include "tests/e2e/HeadlessGame.h"
#include "engine/platform/EngineTypes.h"
#include "engine/render/Camera.h"
#include "game/GameSetup.h"
#include "game/core/LevelLoad.h"
#include "game/items/ItemSpawner.h"
#include "game/items/PlayerController.h"
#include "game/presentation/HyperAudioManager.h"
#include "tests/support/CommittedValue.h"

namespace {

constexpr const char* kMusicFile = "music/yard_theme.wav";  // streamed, by its file
constexpr const char* kHeapId = "5f0c2a1e-8d3b-4c6a-9e7f-1a2b3c4d5e60";

TEST(FirstPlayable, FingerWalksThePlayerOverTheHeapAndThePileSurvivesARestart) {
    sw::RegisterEngineTypes();
    RegisterGameTypes();
    ResetGameStatics();
    const std::string data = FreshDataDir("heap");
    int carried = 0, heapLeft = 0;
    float firstColumnTop = 0, secondColumnZ = 0;
    // What the focus loss committed, read from the file before any further frame runs.
    int committedGift1 = -1, committedFood = -1, committedHeap = -1, committedFlag = -1;
    {
        sw::EngineOptions options = Headless(data, 420);
        options.report = data + "/report.json";
        sw::Engine engine(options);
        ConfigureGame(engine);
        // Finger down low on the screen, dragged upwards (toward the heap, which lies
        // ahead of the player), held there, then lifted.
        engine.beforeFrame = [&](sw::World& w) {
            auto* input = w.Service<sw::InputState>();
            const long f = static_cast<long>(w.clock().frameCount);
            if (f == 30) input->InjectTouch(1, sw::TouchPhase::Began, {540, 1500});
            if (f > 30 && f <= 40) input->InjectTouch(1, sw::TouchPhase::Moved, {540, 1500 - 20.0f * (f - 30)});
            if (f == 200) input->InjectTouch(1, sw::TouchPhase::Ended, {540, 1300});
            if (f == 380) {
                w.NotifyFocus(false);  // the app goes to the background
                committedGift1 = sw::test::CommittedInt(data, "Player_Storage_Gift1");
                committedFood = sw::test::CommittedInt(data, "Player_Storage_Food");
                committedHeap = sw::test::CommittedInt(data, kHeapId);
                committedFlag = sw::test::CommittedInt(data, "StartResource");
            }
            if (f == 381) w.NotifyFocus(true);
        };
        ASSERT_TRUE(engine.Init());
        ASSERT_EQ(engine.Run(), 0);
        PlayerController* p = PlayerController::Instance.Get();
        ASSERT_NE(p, nullptr);
        carried = p->ItemCount(ItemType::Gift1);
        EXPECT_GT(carried, 4) << "the walk should have crossed the heap";
        // Every pick played the pick sound, and the music started.
        auto* mixer = dynamic_cast<sw::RecordingMixer*>(engine.world().Service<sw::Mixer>());
        ASSERT_NE(mixer, nullptr);
        int picks = 0, music = 0;
        for (const sw::PlayRecord& r : mixer->Plays()) {
            picks += r.clip == "pick";
            music += r.clip == kMusicFile;
        }
        EXPECT_EQ(picks, carried);
        EXPECT_EQ(music, 1);
        EXPECT_LE(carried, p->MaxStoreNum);
        // Items sit on the back in columns of MaxRow: the last of a column is MaxRow - 1
        // slots up, the next starts a new column further back.
        const size_t rows = static_cast<size_t>(p->MaxRow);
        ASSERT_GT(p->ItemsOrder.size(), rows);
        firstColumnTop = p->ItemsOrder[rows - 1]->transform().localPosition().y;
        secondColumnZ = p->ItemsOrder[rows]->transform().localPosition().z;
        EXPECT_FLOAT_EQ(firstColumnTop, float(rows - 1) * 1.8f);
        EXPECT_FLOAT_EQ(secondColumnZ, -2.6f);
        // Picked items take their pile size, as a pile rebuilt at load does.
        for (auto& item : p->ItemsOrder) EXPECT_EQ(item->transform().localScale(), p->PileItemScale);
        std::vector<StartResource*> heaps;
        engine.world().FindObjectsOfType(heaps);
        ASSERT_EQ(heaps.size(), 1u);
        heapLeft = heaps[0]->MaxIndex - heaps[0]->SpaceCount();
        EXPECT_EQ(heapLeft + carried, heaps[0]->SpawnCount);
        // The report carries the pile and where the player stands, axis by axis.
        std::ifstream in(options.report);
        const nlohmann::json r = nlohmann::json::parse(in);
        EXPECT_EQ(r["player"]["carried"]["Gift1"], carried);
        EXPECT_EQ(r["player"]["carried"]["Food"], 0);
        const glm::vec3 at = p->transform().position();
        EXPECT_EQ(r["player"]["position"], nlohmann::json::array({at.x, at.y, at.z}));
        EXPECT_NE(at.y, at.z);
    }
    EXPECT_EQ(committedGift1, carried);
    EXPECT_EQ(committedFood, 0);
    EXPECT_EQ(committedHeap, heapLeft);
    EXPECT_EQ(committedFlag, 1);
    ResetGameStatics();
    {
        sw::Engine engine(Headless(data, 5));
        ConfigureGame(engine);
        ASSERT_TRUE(engine.Init());
        ASSERT_EQ(engine.Run(), 0);
        PlayerController* p = PlayerController::Instance.Get();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->ItemCount(ItemType::Gift1), carried);
        std::vector<StartResource*> heaps;
        engine.world().FindObjectsOfType(heaps);
        ASSERT_EQ(heaps.size(), 1u);
        EXPECT_EQ(heaps[0]->MaxIndex - heaps[0]->SpaceCount(), heapLeft);  // not refilled
    }
    ResetGameStatics();
    std::filesystem::remove_all(data);
}

// The music is started once, by the boot scene, and plays on through a level change.
TEST(FirstPlayable, MusicStartsOnceAndPlaysOnAcrossALevelChange) {
    sw::RegisterEngineTypes();
    RegisterGameTypes();
    ResetGameStatics();
    const std::string data = FreshDataDir("music");
    {
        sw::Engine engine(Headless(data, 120));
        ConfigureGame(engine);
        uint64_t loadsBefore = 0;
        engine.beforeFrame = [&](sw::World& w) {
            if (w.clock().frameCount == 30) {
                loadsBefore = w.sceneLoadCount();
                LevelLoad::LoadNextLevel();
            }
        };
        ASSERT_TRUE(engine.Init());
        ASSERT_EQ(engine.Run(), 0);
        EXPECT_GT(engine.world().sceneLoadCount(), loadsBefore);  // the game scene was loaded again
        EXPECT_EQ(LevelLoad::CurrentLevel, 1);
        auto* mixer = dynamic_cast<sw::RecordingMixer*>(engine.world().Service<sw::Mixer>());
        ASSERT_NE(mixer, nullptr);
        std::vector<sw::PlayRecord> music;
        for (const sw::PlayRecord& r : mixer->Plays())
            if (r.clip == kMusicFile) music.push_back(r);
        ASSERT_EQ(music.size(), 1u);
        EXPECT_EQ(music[0].kind, sw::PlayKind::Music) << "streamed on the music channel";
        EXPECT_TRUE(mixer->IsMusicPlaying());
        std::vector<HyperAudioManager*> managers;
        engine.world().FindObjectsOfType(managers);
        EXPECT_EQ(managers.size(), 1u);
    }
    ResetGameStatics();
    std::filesystem::remove_all(data);
}

// Wherever the finger drags, the player goes the same way on screen.
TEST(FirstPlayable, DragDirectionOnScreenIsTheWalkDirectionOnScreen) {
    sw::RegisterEngineTypes();
    RegisterGameTypes();
    struct Case {
        const char* name;
        glm::vec2 drag;  // screen pixels, origin top left
    };
    const Case cases[] = {{"right", {200, 0}}, {"left", {-200, 0}}, {"up", {0, -200}}, {"down", {0, 200}}};
    for (const Case& c : cases) {
        ResetGameStatics();
        const std::string data = FreshDataDir(c.name);
        sw::Engine engine(Headless(data, 50));
        ConfigureGame(engine);
        glm::vec3 start{0.0f};
        engine.beforeFrame = [&](sw::World& w) {
            auto* input = w.Service<sw::InputState>();
            const long f = static_cast<long>(w.clock().frameCount);
            if (f == 10) start = PlayerController::Instance->transform().position();
            if (f == 10) input->InjectTouch(1, sw::TouchPhase::Began, {540, 1100});
            if (f > 10) input->InjectTouch(1, sw::TouchPhase::Moved, glm::vec2(540, 1100) + c.drag);
        };
        ASSERT_TRUE(engine.Init());
        ASSERT_EQ(engine.Run(), 0);
        sw::Camera* cam = sw::Camera::main(engine.world());
        ASSERT_NE(cam, nullptr);
        // The camera has followed; compare both points as it sees them now.
        const glm::vec3 a = cam->WorldToScreenPoint(start, 1080, 1920);
        const glm::vec3 b = cam->WorldToScreenPoint(PlayerController::Instance->transform().position(), 1080, 1920);
        const glm::vec2 moved(b.x - a.x, b.y - a.y);  // top-left pixels, like the drag
        EXPECT_GT(glm::dot(glm::normalize(moved), glm::normalize(c.drag)), 0.95f) << c.name;
        ResetGameStatics();
        std::filesystem::remove_all(data);
    }
}

}  // namespace
