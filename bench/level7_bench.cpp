// The last level's yard with everything built and running: every research rung bought,
// every building and power source up, workers pumping and eating, bots fetching food,
// both factories producing, particles, and the player (the built-in autoplay, through the
// finger) walking between the grids and the sleigh and handing gifts over. The sleigh's
// cost is topped up so that the level never ends.
//
// The yard is played up once per process from a store that holds level 7 with every
// rung of its research cap bought, until nothing but the sleigh is left open; the game
// then saves as it does at quit, and every case starts from a copy of that save.
// Headless: simulation time per frame (mean and 99th percentile) and heap allocations
// per frame. On the offscreen GL driver at 540x960: draw calls per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/store/StoreSystem.h"
#include "game/GameSetup.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/bots/Bot.h"
#include "game/core/LevelLoad.h"
#include "game/items/Item.h"
#include "game/items/PlayerController.h"
#include "game/production/Agent.h"
#include "game/progression/ResearchStation.h"
#include "game/progression/Sleigh.h"
#include "game/spending/SpendArea.h"
#include "game/spending/UpgradeArea.h"
#include "support/AllocCounter.h"
#include "support/FrameMeasure.h"
#include "support/GameScene.h"
#include "support/Level7Yard.h"
#include "support/MinTime.h"

namespace {

using namespace level7;

// The prepared yard, loaded on a copy of its save; null with the benchmark told why.
std::unique_ptr<sw::Engine> OpenYard(benchmark::State& state, bool headless, const char* name) {
    std::string why;
    const fs::path& save = PreparedSave(why);
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return nullptr;
    }
    const fs::path dir = fs::temp_directory_path() / name;
    fs::remove_all(dir);
    fs::copy(save, dir, fs::copy_options::recursive);
    if (!headless) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    auto engine = std::make_unique<sw::Engine>(GameBenchOptions(dir, headless));
    if (!engine->Init() || !engine->world().Service<sw::Content>()->LoadSceneByIndex(0)) {
        state.SkipWithError(headless ? "the game did not start" : "the game did not start (no offscreen GL context?)");
        return nullptr;
    }
    return engine;
}

struct Yard {
    int workers = 0, bots = 0, itemsLying = 0, particleSystems = 0, particles = 0;
};

Yard Count(sw::World& w) {
    Yard y;
    std::vector<Agent*> agents;
    w.FindObjectsOfType(agents);
    y.workers = static_cast<int>(agents.size());
    std::vector<Bot*> bots;
    w.FindObjectsOfType(bots);
    y.bots = static_cast<int>(bots.size());
    std::vector<Item*> items;
    w.FindObjectsOfType(items);
    y.itemsLying = static_cast<int>(std::count_if(items.begin(), items.end(), [](Item* i) { return i->gameObject().CompareTag("Item"); }));
    std::vector<sw::ParticleSystem*> ps;
    w.FindObjectsOfType(ps);
    for (sw::ParticleSystem* p : ps) {
        if (!p->IsAlive()) continue;
        ++y.particleSystems;
        y.particles += p->particleCount();
    }
    return y;
}

void Level7(benchmark::State& state, bool headless) {
    std::unique_ptr<sw::Engine> engine = OpenYard(state, headless, headless ? "sleighworks-bench-level7" : "sleighworks-bench-level7-gl");
    if (!engine) return;
    sw::World& w = engine->world();
    AutoPlayer player;
    int32_t owed = 0;
    // Loaded, replayed and playing: the workers walk back to their posts and the pools fill.
    // Headless this lasts four game minutes, long enough for the item pool's one growth past
    // its first size, so the measured frames are the steady state (a smoke run only checks
    // that the yard comes back).
    const int warm = std::getenv("SW_BENCH_SMOKE") ? 60 : headless ? 60 * 60 * 4 : 60 * 3;
    for (int i = 0; i < warm; ++i) {
        TopUpSleigh(owed);
        Finger(w, player);
        w.Step(kFrame);
    }
    // An area the save brings back open (autoplay pays it during the warm-up headless) is
    // counted below, not an error: the yard is still the built-up one.
    const SpendArea* sleigh = SleighArea();
    if (LevelLoad::CurrentLevel != kLastLevel || !PlayerController::Instance || !sleigh || !sleigh->isActiveAndEnabled()) {
        state.SkipWithError("the saved yard did not come back at level 7 with the sleigh loading");
        return;
    }
    const int openAfterLoad = OpenAreasButTheSleigh(w);
    sw::Renderer& renderer = *w.Service<sw::Renderer>();
    std::vector<double> times, sims;
    times.reserve(1 << 16);
    sims.reserve(1 << 16);
    long long allocs = 0, playerAllocs = 0;
    int32_t handedOver = 0, maxDrawCalls = 0;
    float walked = 0.0f;
    Vec3 at = PlayerController::Instance->transform().position();
    const bool trap = std::getenv("SW_ALLOC_TRAP") != nullptr;  // AllocTrap() on the game's allocations
    // With GL the driver's own allocations are counted apart, so allocs_per_frame stays the game's.
    if (!headless) SplitDriverAllocs(true);
    const long long driverBefore = DriverAllocCount();
    for (auto _ : state) {
        handedOver += TopUpSleigh(owed);
        const long long beforePlayer = AllocCount();
        Finger(w, player);  // input for the frame, not part of the game's own work
        const long long before = AllocCount();
        playerAllocs += before - beforePlayer;
        ArmAllocTrap(trap);
        const auto t0 = std::chrono::steady_clock::now();
        w.Step(kFrame);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ArmAllocTrap(false);
        allocs += AllocCount() - before;
        if (times.size() < times.capacity()) {
            times.push_back(s * 1e9);
            sims.push_back(std::max(0.0, s - w.lastRenderSeconds()) * 1e9);
        }
        maxDrawCalls = std::max<int32_t>(maxDrawCalls, renderer.Stats().draw_calls);
        const Vec3 now = PlayerController::Instance->transform().position();
        walked += glm::length(now - at);
        at = now;
    }
    SplitDriverAllocs(false);
    const long long driverAllocs = DriverAllocCount() - driverBefore;
    const Yard y = Count(w);
    state.counters["ns_per_frame"] = MeanOf(times);
    state.counters["p99_ns"] = P99Of(times);
    state.counters["sim_ns_per_frame"] = MeanOf(sims);  // without drawing
    state.counters["sim_p99_ns"] = P99Of(sims);
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    if (!headless) state.counters["driver_allocs_per_frame"] = static_cast<double>(driverAllocs) / static_cast<double>(state.iterations());
    state.counters["autoplay_allocs_per_frame"] = static_cast<double>(playerAllocs) / static_cast<double>(state.iterations());
    state.counters["draw_calls_max"] = maxDrawCalls;
    state.counters["triangles"] = renderer.Stats().triangles;
    state.counters["workers"] = y.workers;
    state.counters["bots"] = y.bots;
    state.counters["items_lying"] = y.itemsLying;
    state.counters["particle_systems_alive"] = y.particleSystems;
    state.counters["particles"] = y.particles;
    if (const sw::PhysicsSystem* physics = w.Service<sw::PhysicsSystem>()) {
        state.counters["broadphase_cells"] = static_cast<double>(physics->physics().GridCellCount());
        state.counters["broadphase_kib"] = static_cast<double>(physics->physics().GridBytes()) / 1024.0;
    }
    if (sw::StoreSystem* stores = w.Service<sw::StoreSystem>())
        state.counters["research_level"] = stores->store().GetInt(ResearchStation::LevelKey, 0);
    state.counters["handed_to_sleigh"] = handedOver;
    state.counters["areas_open_besides_sleigh"] = openAfterLoad;
    state.counters["metres_walked"] = walked;
    engine.reset();
    ResetGameStatics();
}

void BM_Level7YardHeadless(benchmark::State& state) { Level7(state, true); }
BENCHMARK(BM_Level7YardHeadless)->Unit(benchmark::kMicrosecond)->MinTime(BenchMinTime(3.0));

void BM_Level7YardGl(benchmark::State& state) { Level7(state, false); }
BENCHMARK(BM_Level7YardGl)->Unit(benchmark::kMillisecond)->MinTime(BenchMinTime(2.0))->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
