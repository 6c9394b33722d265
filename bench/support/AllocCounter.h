#pragma once
// Process-wide count of operator new calls (benchmarks only).
#include <atomic>
long long AllocCount();
// While armed, every allocation calls AllocTrap(), a place to break in a debugger.
void ArmAllocTrap(bool armed);
void AllocTrap();
