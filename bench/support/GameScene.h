#pragma once
// A headless engine with the shipped game scene loaded, for benchmarks of a game frame;
// empty (with the reason given to the benchmark) when the scene does not load.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/content/Content.h"
#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "game/GameSetup.h"

inline std::unique_ptr<sw::Engine> StartGameScene(benchmark::State& state, const std::string& dataName) {
    sw::RegisterEngineTypes();
    RegisterGameTypes();
    ResetGameStatics();
    sw::EngineOptions o;
    o.headless = true;
    o.dataDir = (std::filesystem::temp_directory_path() / dataName).string();
    std::filesystem::remove_all(o.dataDir);
    o.contentDir = std::string(SW_BENCH_SOURCE_DIR) + "/content";
    auto engine = std::make_unique<sw::Engine>(o);
    if (!engine->Init() || !engine->world().Service<sw::Content>()->LoadSceneByIndex(1)) {
        state.SkipWithError("the game scene did not load");
        return nullptr;
    }
    return engine;
}
