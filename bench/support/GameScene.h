#pragma once
// The shipped game opened for benchmarks: engine options on a data directory of the
// benchmark's own, and a headless engine with the game scene loaded, empty (with the
// reason given to the benchmark) when the scene does not load.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/content/Content.h"
#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "game/GameSetup.h"

// Options for the game on `dataDir` (left as it is), with every type registered and the
// game's static state fresh.
inline sw::EngineOptions GameBenchOptions(const std::filesystem::path& dataDir, bool headless = true) {
    sw::RegisterEngineTypes();
    RegisterGameTypes();
    ResetGameStatics();
    sw::EngineOptions o;
    o.headless = headless;
    o.dataDir = dataDir.string();
    o.contentDir = std::string(SW_BENCH_SOURCE_DIR) + "/content";
    return o;
}

// The game scene, headless, on a fresh temporary data directory named `dataName`.
inline std::unique_ptr<sw::Engine> StartGameScene(benchmark::State& state, const std::string& dataName) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / dataName;
    std::filesystem::remove_all(dir);
    auto engine = std::make_unique<sw::Engine>(GameBenchOptions(dir));
    if (!engine->Init() || !engine->world().Service<sw::Content>()->LoadSceneByIndex(1)) {
        state.SkipWithError("the game scene did not load");
        return nullptr;
    }
    return engine;
}
