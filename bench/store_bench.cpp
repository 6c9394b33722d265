// Settings store costs: the end-of-frame commit when nothing changed (must be free and
// allocate nothing), a typical frame of a few changed keys, and a 200-key commit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "support/AllocCounter.h"

namespace fs = std::filesystem;

namespace {

// A store in a fresh temporary directory, removed at the end of the benchmark.
struct TempStore {
    TempStore() {
        dir = fs::temp_directory_path() / ("sw_store_bench_" + std::to_string(getpid()));
        fs::remove_all(dir);
        store = sw::SettingsStore::Open(dir);
    }
    ~TempStore() {
        store.reset();
        fs::remove_all(dir);
    }
    fs::path dir;
    std::unique_ptr<sw::SettingsStore> store;
};

void ReportAllocs(benchmark::State& state, long long before) {
    state.counters["allocs_per_iter"] =
        benchmark::Counter(static_cast<double>(AllocCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_CommitWhenClean(benchmark::State& state) {
    TempStore t;
    t.store->SetInt("level", 3);
    t.store->Commit();
    long long before = AllocCount();
    for (auto _ : state) {
        t.store->SetInt("level", 3);  // same value: not a change
        benchmark::DoNotOptimize(t.store->Commit());
    }
    ReportAllocs(state, before);
}
BENCHMARK(BM_CommitWhenClean);

void BM_FrameOfFiveChanges(benchmark::State& state) {
    TempStore t;
    int32_t n = 0;
    long long before = AllocCount();
    for (auto _ : state) {
        ++n;
        t.store->SetInt("money", n);
        t.store->SetInt("gifts", n * 2);
        t.store->SetFloat("progress", static_cast<float>(n) * 0.25f);
        t.store->SetInt("machine.3.level", n % 7);
        t.store->SetString("last_item", (n & 1) ? "Gift1" : "Gift2");
        benchmark::DoNotOptimize(t.store->Commit());
    }
    ReportAllocs(state, before);
}
BENCHMARK(BM_FrameOfFiveChanges)->Unit(benchmark::kMicrosecond);

void BM_Commit200Keys(benchmark::State& state) {
    TempStore t;
    std::string keys[200];
    for (int i = 0; i < 200; ++i) keys[i] = "key." + std::to_string(i);
    int32_t n = 0;
    for (auto _ : state) {
        ++n;
        for (int i = 0; i < 200; ++i) t.store->SetInt(keys[i], n + i);
        benchmark::DoNotOptimize(t.store->Commit());
    }
}
BENCHMARK(BM_Commit200Keys)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    sw::Log::SetStderrEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
