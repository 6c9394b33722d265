#pragma once
// Runs one frame per benchmark iteration and reports wall time (mean and 99th percentile)
// and heap allocations per frame. A GL benchmark passes `gl`: the GL driver's own allocations are then counted
// apart, as driver_allocs_per_frame, and allocs_per_frame is the rest. With SW_ALLOC_TRAP
// set to N, every counted allocation from the Nth measured frame on calls AllocTrap()
// (a place for a debugger's breakpoint; empty means 10).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "AllocCounter.h"

enum class FrameDriver { None, Gl };

// The mean and the 99th percentile of per-frame figures (0 when there are none).
inline double MeanOf(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}
inline double P99Of(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

template <class StepFrame>
void MeasureFrames(benchmark::State& state, StepFrame&& step, FrameDriver driver = FrameDriver::None) {
    long long allocs = 0, driverAllocs = 0;
    double ns = 0;
    int64_t frames = 0;
    std::vector<double> times;  // the first frames' times, for the percentile
    times.reserve(1 << 16);
    const char* trapAt = std::getenv("SW_ALLOC_TRAP");
    const int64_t trapFrame = !trapAt ? -1 : *trapAt ? std::atoll(trapAt) : 10;
    if (driver == FrameDriver::Gl) SplitDriverAllocs(true);
    for (auto _ : state) {
        if (frames == trapFrame) ArmAllocTrap(true);
        const long long before = AllocCount(), driverBefore = DriverAllocCount();
        const auto t0 = std::chrono::steady_clock::now();
        step();
        const double frameNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        ns += frameNs;
        if (times.size() < times.capacity()) times.push_back(frameNs);
        allocs += AllocCount() - before;
        driverAllocs += DriverAllocCount() - driverBefore;
        ++frames;
    }
    ArmAllocTrap(false);
    SplitDriverAllocs(false);
    if (frames == 0) return;
    state.counters["ns_per_frame"] = ns / static_cast<double>(frames);
    state.counters["p99_ns"] = P99Of(times);
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    if (driver == FrameDriver::Gl)
        state.counters["driver_allocs_per_frame"] = static_cast<double>(driverAllocs) / static_cast<double>(frames);
}
