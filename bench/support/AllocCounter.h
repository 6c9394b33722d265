#pragma once
// Process-wide count of heap allocations, for benchmarks only: operator new and the C
// allocation functions (malloc, calloc, realloc and the aligned forms), so what C
// libraries such as SQLite allocate is counted too.
//
// The GL driver allocates inside its own calls (llvmpipe does, every frame). With the
// driver split on, each allocation is put down to the first library on its call stack
// that is not the C or C++ runtime; those made for the GL stack (Mesa, LLVM, EGL and
// their helpers) are counted apart, so the game's own count can read 0.
#include <atomic>

// Every allocation so far that was not put down to the driver.
long long AllocCount();
// Allocations put down to the GL driver (they grow only while the split is on).
long long DriverAllocCount();
// Turns the split on or off. It walks the call stack of every allocation, so it is for
// the GL benchmarks only.
void SplitDriverAllocs(bool on);
// While armed, every counted (non-driver) allocation calls AllocTrap(), a place to break
// in a debugger.
void ArmAllocTrap(bool armed);
void AllocTrap();
