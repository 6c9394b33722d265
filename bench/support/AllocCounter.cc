// Counts heap allocations of the whole process so benchmarks can report allocations per frame.
#include "support/AllocCounter.h"

#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> g_allocs{0};
std::atomic<bool> g_trap{false};
}

long long AllocCount() { return g_allocs.load(std::memory_order_relaxed); }
void ArmAllocTrap(bool armed) { g_trap.store(armed); }
__attribute__((noinline)) void AllocTrap() { asm volatile(""); }

void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (g_trap.load(std::memory_order_relaxed)) AllocTrap();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (g_trap.load(std::memory_order_relaxed)) AllocTrap();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
