// One frame of a world of 10,000 behaviours with an empty per-frame hook and 10,000
// routines that each wait one frame: time per behaviour and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "support/AllocCounter.h"

namespace {

struct Idle : sw::Behaviour {
    SW_TYPE(Idle)
public:
    void Update() override {}
    sw::Routine Loop() {
        for (;;) co_await sw::NextFrame{};
    }
    static void Describe(sw::Schema<Idle>&) {}
};
SW_DEFINE_TYPE(Idle)

void BM_FrameOf10kBehaviours(benchmark::State& state) {
    constexpr int kCount = 10000;
    sw::World world;
    world.BeginScene(1, "bench");
    for (int i = 0; i < kCount; ++i) {
        auto* b = world.CreateObject("Idle")->AddComponent<Idle>();
        b->StartRoutine(b->Loop());
    }
    for (int i = 0; i < 3; ++i) world.Step(1.0f / 60.0f);  // Start hooks, warm lists
    long long allocs = 0;
    int64_t frames = 0;
    double ns = 0;
    for (auto _ : state) {
        long long before = AllocCount();
        auto t0 = std::chrono::steady_clock::now();
        world.Step(1.0f / 60.0f);
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        allocs += AllocCount() - before;
        ++frames;
    }
    state.counters["ns_per_behaviour"] = ns / static_cast<double>(frames) / kCount;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    state.counters["routines"] = static_cast<double>(world.routines().ActiveCount());
}
BENCHMARK(BM_FrameOf10kBehaviours)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
