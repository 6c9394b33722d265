#pragma once
// Process-wide count of operator new calls (benchmarks only).
#include <atomic>
long long AllocCount();
