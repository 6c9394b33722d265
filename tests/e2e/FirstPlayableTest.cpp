// The real content, headless, driven by a scripted finger: walk over the start heap,
// pick it up, lose focus, and come back in a second run on the same data directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/audio/RecordingMixer.h"
#include "engine/input/InputState.h"
#include "engine/render/Camera.h"
#include "game/core/LevelLoad.h"
#include "game/items/ItemSpawner.h"
#include "game/items/PlayerController.h"
#include "game/items/StartResource.h"
#include "game/presentation/HyperAudioManager.h"
#include "tests/e2e/HeadlessGame.h"
#include "tests/support/CommittedValue.h"

namespace {

constexpr const char* kMusicFile = "music/yard_theme.wav";  // streamed, by its file
constexpr const char* kHeapId = "5f0c2a1e-8d3b-4c6a-9e7f-1a2b3c4d5e60";

using FirstPlayable = HeadlessGameTest;

TEST_F(FirstPlayable, FingerWalksThePlayerOverTheHeapAndThePileSurvivesARestart) {
    data = FreshDataDir("heap");
    reportFile = data + "/report.json";
    int carried = 0, heapLeft = 0;
    float firstColumnTop = 0, secondColumnZ = 0;
    glm::vec3 playerAt{0.0f};
    // What the focus loss committed, read from the file before any further frame runs.
    int committedGift1 = -1, committedFood = -1, committedHeap = -1, committedFlag = -1;
    // Finger down low on the screen, dragged upwards (toward the heap, which lies ahead
    // of the player), held there, then lifted.
    Run(
        420,
        [&](sw::World& w, long f) {
            auto* input = w.Service<sw::InputState>();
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
        },
        [&](sw::World& w) {
            PlayerController* p = PlayerController::Instance.Get();
            ASSERT_NE(p, nullptr);
            carried = p->ItemCount(ItemType::Gift1);
            EXPECT_GT(carried, 4) << "the walk should have crossed the heap";
            // Every pick played the pick sound, and the music started.
            auto* mixer = dynamic_cast<sw::RecordingMixer*>(w.Service<sw::Mixer>());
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
            w.FindObjectsOfType(heaps);
            ASSERT_EQ(heaps.size(), 1u);
            heapLeft = heaps[0]->MaxIndex - heaps[0]->SpaceCount();
            EXPECT_EQ(heapLeft + carried, heaps[0]->SpawnCount);
            playerAt = p->transform().position();
        });
    // The report carries the pile and where the player stands, axis by axis.
    std::ifstream in(reportFile);
    const nlohmann::json r = nlohmann::json::parse(in);
    EXPECT_EQ(r["player"]["carried"]["Gift1"], carried);
    EXPECT_EQ(r["player"]["carried"]["Food"], 0);
    EXPECT_EQ(r["player"]["position"], nlohmann::json::array({playerAt.x, playerAt.y, playerAt.z}));
    EXPECT_NE(playerAt.y, playerAt.z);
    EXPECT_EQ(committedGift1, carried);
    EXPECT_EQ(committedFood, 0);
    EXPECT_EQ(committedHeap, heapLeft);
    EXPECT_EQ(committedFlag, 1);
    reportFile.clear();
    Run(
        5, [](sw::World&, long) {},
        [&](sw::World& w) {
            PlayerController* p = PlayerController::Instance.Get();
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->ItemCount(ItemType::Gift1), carried);
            std::vector<StartResource*> heaps;
            w.FindObjectsOfType(heaps);
            ASSERT_EQ(heaps.size(), 1u);
            EXPECT_EQ(heaps[0]->MaxIndex - heaps[0]->SpaceCount(), heapLeft);  // not refilled
        });
}

// The music is started once, by the boot scene, and plays on through a level change.
TEST_F(FirstPlayable, MusicStartsOnceAndPlaysOnAcrossALevelChange) {
    data = FreshDataDir("music");
    uint64_t loadsBefore = 0;
    Run(
        120,
        [&](sw::World& w, long f) {
            if (f == 30) {
                loadsBefore = w.sceneLoadCount();
                LevelLoad::LoadNextLevel();
            }
        },
        [&](sw::World& w) {
            EXPECT_GT(w.sceneLoadCount(), loadsBefore);  // the game scene was loaded again
            EXPECT_EQ(LevelLoad::CurrentLevel, 1);
            auto* mixer = dynamic_cast<sw::RecordingMixer*>(w.Service<sw::Mixer>());
            ASSERT_NE(mixer, nullptr);
            std::vector<sw::PlayRecord> music;
            for (const sw::PlayRecord& r : mixer->Plays())
                if (r.clip == kMusicFile) music.push_back(r);
            ASSERT_EQ(music.size(), 1u);
            EXPECT_EQ(music[0].kind, sw::PlayKind::Music) << "streamed on the music channel";
            EXPECT_TRUE(mixer->IsMusicPlaying());
            std::vector<HyperAudioManager*> managers;
            w.FindObjectsOfType(managers);
            EXPECT_EQ(managers.size(), 1u);
        });
}

// Wherever the finger drags, the player goes the same way on screen.
TEST_F(FirstPlayable, DragDirectionOnScreenIsTheWalkDirectionOnScreen) {
    struct Case {
        const char* name;
        glm::vec2 drag;  // screen pixels, origin top left
    };
    const Case cases[] = {{"right", {200, 0}}, {"left", {-200, 0}}, {"up", {0, -200}}, {"down", {0, 200}}};
    for (const Case& c : cases) {
        data = FreshDataDir(c.name);
        glm::vec3 start{0.0f};
        Run(
            50,
            [&](sw::World& w, long f) {
                auto* input = w.Service<sw::InputState>();
                if (f == 10) start = PlayerController::Instance->transform().position();
                if (f == 10) input->InjectTouch(1, sw::TouchPhase::Began, {540, 1100});
                if (f > 10) input->InjectTouch(1, sw::TouchPhase::Moved, glm::vec2(540, 1100) + c.drag);
            },
            [&](sw::World& w) {
                sw::Camera* cam = sw::Camera::main(w);
                ASSERT_NE(cam, nullptr);
                // The camera has followed; compare both points as it sees them now.
                const glm::vec3 a = cam->WorldToScreenPoint(start, 1080, 1920);
                const glm::vec3 b =
                    cam->WorldToScreenPoint(PlayerController::Instance->transform().position(), 1080, 1920);
                const glm::vec2 moved(b.x - a.x, b.y - a.y);  // top-left pixels, like the drag
                EXPECT_GT(glm::dot(glm::normalize(moved), glm::normalize(c.drag)), 0.95f) << c.name;
            });
        std::filesystem::remove_all(data);
    }
}

}  // namespace
