#pragma once
// The last level's yard played up to everything built, shared by the benchmarks that run
// it: a store at level 7 with every research rung of its cap bought, played by the
// built-in autoplay until nothing but the sleigh is left open, then saved as at quit.
// The sleigh's cost is topped up so that the level never ends.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/platform/Engine.h"
#include "engine/store/StoreSystem.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/core/LevelLoad.h"
#include "game/items/PlayerController.h"
#include "game/progression/ResearchStation.h"
#include "game/progression/Sleigh.h"
#include "game/spending/SpendArea.h"
#include "game/spending/UpgradeArea.h"
#include "support/GameScene.h"

namespace level7 {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int32_t kLastLevel = 7;

inline SpendArea* SleighArea() {
    Sleigh* s = Sleigh::Instance.Get();
    return s ? s->TargetArea.Get() : nullptr;
}

// Keeps the sleigh asking, so the level goes on; returns what it was paid since the last call.
inline int32_t TopUpSleigh(int32_t& owedBefore) {
    SpendArea* a = SleighArea();
    if (!a || !a->isActiveAndEnabled()) return 0;
    int32_t owed = 0;
    for (auto& [type, count] : *a->RequiredItems_dict) {
        if (count < 40) count += 200;
        owed += count;
    }
    const int32_t paid = std::max(0, owedBefore - owed);
    owedBefore = owed;
    return paid > 150 ? 0 : paid;  // a top-up is not a payment
}

// Open spend areas other than the sleigh's: what is still to build or buy.
inline int OpenAreasButTheSleigh(sw::World& w, std::string* names = nullptr) {
    std::vector<SpendArea*> areas;
    w.FindObjectsOfType(areas);
    int open = 0;
    for (SpendArea* a : areas) {
        if (a == SleighArea() || !a->isActiveAndEnabled() || a->HasBuilt()) continue;
        ++open;
        if (names) *names += " " + a->transform().Path();
    }
    return open;
}

// The finger's part of a frame, as the engine does it before stepping the world: the
// input of the frame begins, then autoplay touches, drags or lifts.
inline void Finger(sw::World& w, AutoPlayer& player) {
    if (auto* input = w.Service<sw::InputState>()) input->BeginFrame();
    player.Step(w);
}

// A store at the start of level 7 with every rung of its research cap bought.
inline void StartAtTheLastLevel(sw::World& w) {
    sw::Content* content = w.Service<sw::Content>();
    const sw::GameObject* t = content->Template("templates/progression/research_station.json");
    const ResearchStation* station = t ? t->GetComponent<ResearchStation>() : nullptr;
    sw::StoreSystem* stores = w.Service<sw::StoreSystem>();
    if (!stores) return;
    stores->store().SetInt(LevelLoad::LevelKey, kLastLevel);
    if (station && static_cast<int32_t>(station->LevelCaps.size()) > kLastLevel)
        stores->store().SetInt(ResearchStation::LevelKey, station->LevelCaps[kLastLevel]);
}

// Plays the yard up once; the path of the save, or empty with the reason in `why`.
inline const fs::path& PreparedSave(std::string& why) {
    static const fs::path dir = fs::temp_directory_path() / ("sleighworks-bench-level7-save-" + std::to_string(getpid()));
    static std::string failure;
    static bool done = false;
    // Removed when the benchmark ends, so runs leave no saves behind.
    static const struct Cleanup {
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup;
    if (done) {
        why = failure;
        return dir;
    }
    done = true;
    fs::remove_all(dir);
    sw::Engine engine(GameBenchOptions(dir));
    engine.afterInit = StartAtTheLastLevel;
    if (!engine.Init() || !engine.world().Service<sw::Content>()->LoadSceneByIndex(0)) {
        why = failure = "the game did not start";
        return dir;
    }
    sw::World& w = engine.world();
    w.clock().timeScale = sw::Engine::kMaxStepSpeed;
    AutoPlayer player;
    int32_t owed = 0;
    double settledSince = -1.0;
    while (w.clock().time < 4000.0) {
        TopUpSleigh(owed);
        Finger(w, player);
        w.Step(kFrame);
        const SpendArea* sleigh = SleighArea();
        const bool settled = PlayerController::Instance && sleigh && sleigh->isActiveAndEnabled() && OpenAreasButTheSleigh(w) == 0;
        if (!settled) settledSince = -1.0;
        else if (settledSince < 0.0) settledSince = w.clock().time;
        else if (w.clock().time - settledSince > 20.0) break;
    }
    if (LevelLoad::CurrentLevel != kLastLevel || settledSince < 0.0)
    {
        std::string open;
        OpenAreasButTheSleigh(w, &open);
        failure = "the yard was not built up in 4000 game seconds (level " + std::to_string(LevelLoad::CurrentLevel) +
                  ", still open:" + open + ")";
    }
    w.NotifyQuit();  // the game saves as it does at quit
    why = failure;
    return dir;
}

}  // namespace level7
