#include "engine/store/SqliteMemory.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace sw {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
bool InstallSqliteMemory() { return false; }
#else
namespace {

// Size classes: powers of two and the halfway steps between them (16, 24, 32, 48, ...),
// so a block wastes at most a third of itself. Larger requests go to the heap directly.
constexpr int kClasses = 25;
constexpr std::array<size_t, kClasses> MakeClassSizes() {
    std::array<size_t, kClasses> sizes{};
    size_t power = 16;
    for (int i = 0; i < kClasses; ++i) {
        sizes[size_t(i)] = (i % 2 == 0) ? power : power + power / 2;
        if (i % 2 == 1) power *= 2;
    }
    return sizes;
}
constexpr std::array<size_t, kClasses> kClassSizes = MakeClassSizes();  // up to 64 KiB
constexpr int kDirect = kClasses;  // the class of a block taken straight from the heap

// Every block starts with a header that says how to give it back, padded so the part
// SQLite sees stays aligned for any type.
struct alignas(std::max_align_t) Header {
    size_t size;  // usable bytes
    int sizeClass;
};
struct FreeBlock {
    FreeBlock* next;
};

std::mutex gMutex;
FreeBlock* gFree[kClasses] = {};

Header* HeaderOf(void* p) { return static_cast<Header*>(p) - 1; }

int ClassOf(size_t n) {
    for (int i = 0; i < kClasses; ++i)
        if (n <= kClassSizes[size_t(i)]) return i;
    return kDirect;
}

void* Malloc(int n) {
    if (n <= 0) return nullptr;
    const int c = ClassOf(size_t(n));
    if (c != kDirect) {
        std::lock_guard<std::mutex> lock(gMutex);
        if (FreeBlock* b = gFree[c]) {
            gFree[c] = b->next;
            return b;
        }
    }
    const size_t usable = c == kDirect ? size_t(n) : kClassSizes[size_t(c)];
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + usable));
    if (!h) return nullptr;
    h->size = usable;
    h->sizeClass = c;
    return h + 1;
}

void Free(void* p) {
    if (!p) return;
    Header* h = HeaderOf(p);
    if (h->sizeClass == kDirect) {
        std::free(h);
        return;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = gFree[h->sizeClass];
    gFree[h->sizeClass] = b;
}

int Size(void* p) { return p ? int(HeaderOf(p)->size) : 0; }

void* Realloc(void* p, int n) {
    if (!p) return Malloc(n);
    const size_t have = HeaderOf(p)->size;
    if (n > 0 && size_t(n) <= have) return p;
    void* q = Malloc(n);
    if (!q) return nullptr;  // SQLite keeps the old block on failure
    std::memcpy(q, p, std::min(have, size_t(n)));
    Free(p);
    return q;
}

int Roundup(int n) {
    const int c = ClassOf(size_t(n));
    return c == kDirect ? n : int(kClassSizes[size_t(c)]);
}

int Init(void*) { return SQLITE_OK; }
void Shutdown(void*) {}

}  // namespace

bool InstallSqliteMemory() {
    static const bool installed = [] {
        static const sqlite3_mem_methods methods = {Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    }();
    return installed;
}
#endif

}  // namespace sw
