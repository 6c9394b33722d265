// Settings store costs: the end-of-frame commit when nothing changed (must be free and
// allocate nothing), a typical frame of a few changed keys, and a 200-key commit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "support/FrameMeasure.h"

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

void BM_CommitWhenClean(benchmark::State& state) {
    TempStore t;
    t.store->SetInt("level", 3);
    t.store->Commit();
    // Counted around the whole loop: two clock reads a frame would cost more than the
    // commit itself.
    const long long before = AllocCount();
    for (auto _ : state) {
        t.store->SetInt("level", 3);  // same value: not a change
        benchmark::DoNotOptimize(t.store->Commit());
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(AllocCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CommitWhenClean);

void BM_FrameOfFiveChanges(benchmark::State& state) {
    TempStore t;
    int32_t n = 0;
    auto frame = [&] {
        ++n;
        t.store->SetInt("money", n);
        t.store->SetInt("gifts", n * 2);
        t.store->SetFloat("progress", static_cast<float>(n) * 0.25f);
        t.store->SetInt("machine.3.level", n % 7);
        t.store->SetString("last_item", (n & 1) ? "Gift1" : "Gift2");
        benchmark::DoNotOptimize(t.store->Commit());
    };
    // Warm up past a few of the log's checkpoints (one every thousand logged pages), which
    // use blocks of their own.
    for (int i = 0; i < 3000; ++i) frame();
    MeasureFrames(state, frame);
}
BENCHMARK(BM_FrameOfFiveChanges)->Unit(benchmark::kMicrosecond);

// A save of a yard's size whose keys for areas not yet paid into were prepared at load:
// every few hundred frames one of them is written for the first time, as when the player
// first pays into an area long into play. Those frames must allocate nothing either.
void BM_FramesWritingPreparedKeysLate(benchmark::State& state) {
    TempStore t;
    constexpr int kSaved = 60, kPrepared = 64, kEvery = 300;
    std::string saved[kSaved], prepared[kPrepared];
    for (int i = 0; i < kSaved; ++i) {
        saved[i] = "3f1e9a2c-5b7d-4e8f-a1c3-" + std::to_string(100000 + i) + "Gift1";
        t.store->SetInt(saved[i], i);
    }
    t.store->Commit();
    for (int i = 0; i < kPrepared; ++i) {
        prepared[i] = "9a3c5e7f-1b2d-4f6a-8c0e-" + std::to_string(200000 + i) + "Gift1";
        t.store->Prepare(prepared[i]);
    }
    int32_t n = 0;
    int written = 0;
    auto frame = [&] {
        ++n;
        for (int i = 0; i < 5; ++i) t.store->SetInt(saved[(n + i) % kSaved], n);
        if (n % kEvery == 0 && written < kPrepared) t.store->SetInt(prepared[written++], n);
        benchmark::DoNotOptimize(t.store->Commit());
    };
    for (int i = 0; i < 3000; ++i) frame();  // past the log's first checkpoints
    MeasureFrames(state, frame);
    state.counters["keys_first_written"] = written;
}
BENCHMARK(BM_FramesWritingPreparedKeysLate)->Unit(benchmark::kMicrosecond);

void BM_Commit200Keys(benchmark::State& state) {
    TempStore t;
    std::string keys[200];
    for (int i = 0; i < 200; ++i) keys[i] = "key." + std::to_string(i);
    int32_t n = 0;
    auto frame = [&] {
        ++n;
        for (int i = 0; i < 200; ++i) t.store->SetInt(keys[i], n + i);
        benchmark::DoNotOptimize(t.store->Commit());
    };
    for (int i = 0; i < 200; ++i) frame();  // the keys exist, the log has been checkpointed
    MeasureFrames(state, frame);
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
