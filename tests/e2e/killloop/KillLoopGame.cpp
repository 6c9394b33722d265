// The game, headless, played at random by a scripted finger so that it picks, hands over,
// saves and changes level all the time: the kill-loop test kills it at random instants and looks
// at what it left on disk. A level change is asked for directly, as the sleigh does at
// the end of a level, every few hundred frames.
//
// usage: killloop_game DATA_DIR SEED [FRAMES]   (no FRAMES: runs until killed)
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/input/InputState.h"
#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "engine/store/StoreSystem.h"
#include "game/GameSetup.h"
#include "game/core/LevelLoad.h"
#include "game/items/PlayerController.h"

namespace {

// Kept across level changes: rises by one at every change, so the level on disk can be
// checked against the number of changes that reached it.
constexpr const char* kChangesKey = "KillLoop_Changes";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATA_DIR SEED [FRAMES]\n", argv[0]);
        return 2;
    }
    sw::RegisterEngineTypes();
    RegisterGameTypes();
    sw::EngineOptions o;
    o.headless = true;
    o.dataDir = argv[1];
    o.contentDir = SW_SOURCE_DIR "/content";
    if (argc > 3) o.frames = std::stol(argv[3]);
    std::mt19937 rng(static_cast<unsigned>(std::stoul(argv[2])));
    auto chance = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng) == 0; };
    auto between = [&](long a, long b) { return std::uniform_int_distribution<long>(a, b)(rng); };

    sw::Engine engine(o);
    ConfigureGame(engine);
    int32_t changes = 0;
    bool subscribed = false;
    long levelStart = 0, nextChange = between(200, 700);
    long touchUntil = -1, handOverAt = -1;
    glm::vec2 finger{540, 1500};
    engine.beforeFrame = [&](sw::World& w) {
        const long f = static_cast<long>(w.clock().frameCount);
        sw::SettingsStore& store = sw::StoreOf(w);
        if (f == 0) {
            changes = store.GetInt(kChangesKey, 0);
            std::vector<LevelLoad*> loaders;
            w.FindObjectsOfType(loaders);
            for (LevelLoad* l : loaders) l->AutosaveInterval = 0.3f;  // saves often, at odd moments
        }
        if (!subscribed) {
            LevelLoad::OnPermanantSaveData += sw::Delegate<>::Lambda([&] { sw::StoreOf(w).SetInt(kChangesKey, changes); });
            subscribed = true;
        }
        PlayerController* player = PlayerController::Instance.Get();
        if (!player) return;
        auto* input = w.Service<sw::InputState>();
        const long t = f - levelStart;
        // First walk straight over the heap (it lies ahead of the player) and wander a
        // little; then walk to the first build area and stand in it, finger lifted, so
        // that it takes the gifts one by one.
        if (t == 5) {
            finger = {540, 1500};
            input->InjectTouch(1, sw::TouchPhase::Began, finger);
            touchUntil = f + between(60, 260);
        } else if (touchUntil >= 0 && f < touchUntil) {
            if (t < 15) finger.y -= 20;
            else if (t > 200 && chance(20)) finger += glm::vec2(between(-60, 60), between(-60, 60));
            input->InjectTouch(1, sw::TouchPhase::Moved, finger);
        } else if (touchUntil >= 0 && f == touchUntil) {
            input->InjectTouch(1, sw::TouchPhase::Ended, finger);
            touchUntil = -1;
            handOverAt = f + between(1, 40);
        } else if (handOverAt >= 0 && f >= handOverAt && t < nextChange) {
            sw::GameObject* area = w.Find("Buildings/GiftFactoryArea");
            glm::vec3 to = area ? area->transform().position() - player->transform().position() : glm::vec3(0);
            to.y = 0;
            if (glm::length(to) > 1.0f && f < handOverAt + 600) {
                // Steered as a drag would, through the camera's turn.
                const glm::quat cam = player->camTransfrom ? player->camTransfrom->rotation() : glm::quat(1, 0, 0, 0);
                player->Move(glm::inverse(cam) * glm::normalize(to), 1.0f);
            } else {
                player->OnTouch(true);
                player->OnTouch(false);  // standing still with the finger up: the hand-over starts
                handOverAt = -1;
            }
        }
        if (chance(150)) {
            w.NotifyFocus(false);  // the app goes to the background for a moment
            w.NotifyFocus(true);
        }
        // The level ends as the sleigh ends it: the player stops (no place takes
        // anything more), is disconnected, and what is still in the air lands during
        // the departure before the next level is asked for.
        if (t == nextChange) {
            if (touchUntil >= 0) input->InjectTouch(1, sw::TouchPhase::Ended, finger);
            touchUntil = -1;
            handOverAt = -1;
            player->OnTouch(true);
            player->Plug(false);
        }
        if (t >= nextChange + 60) {
            ++changes;
            LevelLoad::LoadNextLevel();
            subscribed = false;  // the change emptied the signals
            levelStart = f + 1;
            nextChange = between(200, 700);
        }
    };
    if (!engine.Init()) return 1;
    return engine.Run();
}
