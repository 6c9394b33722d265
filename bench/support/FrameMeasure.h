#pragma once
// Runs one frame per benchmark iteration and reports wall time and heap allocations per
// frame. With SW_ALLOC_TRAP set, every allocation from the 10th frame on calls AllocTrap().
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "AllocCounter.h"

template <class StepFrame>
void MeasureFrames(benchmark::State& state, StepFrame&& step) {
    long long allocs = 0;
    double ns = 0;
    int64_t frames = 0;
    const bool trap = std::getenv("SW_ALLOC_TRAP") != nullptr;
    for (auto _ : state) {
        if (trap && frames == 10) ArmAllocTrap(true);
        const long long before = AllocCount();
        const auto t0 = std::chrono::steady_clock::now();
        step();
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        allocs += AllocCount() - before;
        ++frames;
    }
    ArmAllocTrap(false);
    if (frames == 0) return;
    state.counters["ns_per_frame"] = ns / static_cast<double>(frames);
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}
