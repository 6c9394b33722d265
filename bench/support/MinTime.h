#pragma once
// A benchmark that needs a longer run for a steady figure asks for it through BenchMinTime.
// scripts/test runs every benchmark once, briefly, so none of them rots: with
// SW_BENCH_SMOKE set, the long minimum gives way to the short one of the command line.
#include <cstdlib>

inline double BenchMinTime(double seconds) { return std::getenv("SW_BENCH_SMOKE") ? 0.01 : seconds; }
