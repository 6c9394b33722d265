// Counts heap allocations of the whole process so benchmarks can report allocations per frame.
#include "support/AllocCounter.h"

#include <dlfcn.h>
#include <link.h>
#include <execinfo.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
std::atomic<long long> g_allocs{0};
std::atomic<long long> g_driverAllocs{0};
std::atomic<bool> g_trap{false};
std::atomic<bool> g_split{false};
// Set while this thread works out who asked for an allocation, so that an allocation
// made by that work itself (the unwinder's, say) is not walked again.
thread_local bool t_judging = false;

// The runtime libraries an allocation passes through on its way from whoever wanted it.
bool IsRuntime(const char* path) {
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    for (const char* lib : {"libc.so", "libc-", "libstdc++.so", "libgcc_s.so", "libm.so", "ld-linux"})
        if (std::strncmp(base, lib, std::strlen(lib)) == 0) return true;
    return false;
}

// The GL stack: Mesa's drivers and loaders, LLVM (llvmpipe's shader compiler) and what
// they use to reach the window system.
bool IsDriver(const char* path) {
    for (const char* part : {"/dri/", "gallium", "libLLVM", "libGL", "libEGL", "libgbm", "libglapi", "libdrm",
                             "libxcb", "libX11", "libxshmfence", "libwayland", "libexpat", "libz.so", "libzstd",
                             "libelf", "libsensors", "libvulkan"})
        if (std::strstr(path, part)) return true;
    return false;
}

// Where each loaded library's code lies, and what it is, so that most allocations are
// judged by their caller's address alone, without a stack walk. Filled when the split is
// turned on (the GL stack is loaded by then); code outside every range is looked up one
// address at a time.
enum class Lib : unsigned char { Other, Runtime, Driver };
struct CodeRange {
    uintptr_t begin = 0, end = 0;
    Lib lib = Lib::Other;
};
constexpr int kMaxRanges = 512;
CodeRange g_ranges[kMaxRanges];
int g_rangeCount = 0;

Lib Classify(const char* path) {
    if (IsRuntime(path)) return Lib::Runtime;
    return IsDriver(path) ? Lib::Driver : Lib::Other;
}

int AddRanges(dl_phdr_info* info, size_t, void*) {
    for (int i = 0; i < info->dlpi_phnum && g_rangeCount < kMaxRanges; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
        const uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
        g_ranges[g_rangeCount++] = {begin, begin + ph.p_memsz, Classify(info->dlpi_name ? info->dlpi_name : "")};
    }
    return 0;
}

Lib LibraryOf(void* address) {
    const auto a = reinterpret_cast<uintptr_t>(address);
    for (int i = 0; i < g_rangeCount; ++i)
        if (a >= g_ranges[i].begin && a < g_ranges[i].end) return g_ranges[i].lib;
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname) return Lib::Other;
    return Classify(info.dli_fname);
}

// Whether the allocation being made was asked for by the driver: its caller, or any
// frame further out, is driver code. The caller alone does not tell, as the driver's C++
// reaches operator new through standard-library templates that may be bound to this
// program's own copies. The game never runs inside a driver call, so a driver frame on
// the stack means the driver asked. `caller` is the allocation function's return address.
bool FromDriver(void* caller) {
    if (LibraryOf(caller) == Lib::Driver) return true;
    void* frames[32];
    const int n = backtrace(frames, 32);
    for (int i = 0; i < n; ++i)
        if (LibraryOf(frames[i]) == Lib::Driver) return true;
    return false;
}

void Count(void* caller) {
    if (g_split.load(std::memory_order_relaxed) && !t_judging) {
        t_judging = true;
        const bool driver = FromDriver(caller);
        t_judging = false;
        if (driver) {
            g_driverAllocs.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (g_trap.load(std::memory_order_relaxed)) AllocTrap();
}
}  // namespace

long long AllocCount() { return g_allocs.load(std::memory_order_relaxed); }
long long DriverAllocCount() { return g_driverAllocs.load(std::memory_order_relaxed); }

void SplitDriverAllocs(bool on) {
    if (on) {
        // The first stack walk loads the unwinder, which allocates: let that happen here,
        // not inside an allocation.
        void* frames[4];
        backtrace(frames, 4);
        g_rangeCount = 0;
        dl_iterate_phdr(AddRanges, nullptr);
    }
    g_split.store(on);
}

void ArmAllocTrap(bool armed) { g_trap.store(armed); }
__attribute__((noinline)) void AllocTrap() { asm volatile(""); }

// The C allocation functions count, then go on to glibc's own entry points; glibc routes
// its internal allocations (strdup, fopen, ...) through these too. Sanitizer builds keep
// the sanitizer's allocator and count operator new only.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) noexcept {
    Count(__builtin_return_address(0));
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t n) noexcept {
    Count(__builtin_return_address(0));
    return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n) noexcept {
    Count(__builtin_return_address(0));
    return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) noexcept {
    Count(__builtin_return_address(0));
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) noexcept {
    Count(__builtin_return_address(0));
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) noexcept {
    Count(__builtin_return_address(0));
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#define SW_RAW_MALLOC __libc_malloc
#else
#define SW_RAW_MALLOC std::malloc
#endif

// operator new takes its memory from the raw allocator, so one new counts once.
namespace {
void* CountedNew(std::size_t n, void* caller) {
    Count(caller);
    return SW_RAW_MALLOC(n ? n : 1);
}
}  // namespace

void* operator new(std::size_t n) {
    if (void* p = CountedNew(n, __builtin_return_address(0))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = CountedNew(n, __builtin_return_address(0))) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return CountedNew(n, __builtin_return_address(0));
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return CountedNew(n, __builtin_return_address(0));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
