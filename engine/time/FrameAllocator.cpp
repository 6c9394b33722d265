#include "engine/time/FrameAllocator.h"

#include <array>
#include <cstdlib>
#include <new>

namespace sw {
namespace {
constexpr std::size_t kGranule = 64;
constexpr std::size_t kClasses = 32;  // up to 2 KiB per frame; larger frames use malloc
struct FreeBlock {
    FreeBlock* next;
};
// A class that runs dry gets as many new blocks as it has made so far (at least
// kFirstBatch), so a crowd of routines one larger than ever before usually finds its
// frame ready instead of reaching the heap in the middle of play.
constexpr std::size_t kFirstBatch = 8;
struct Pools {
    std::array<FreeBlock*, kClasses> heads{};
    std::array<std::size_t, kClasses> made{};
    std::size_t inUse = 0;
    ~Pools() {
        for (FreeBlock*& h : heads)
            while (h) {
                FreeBlock* n = h->next;
                std::free(h);
                h = n;
            }
    }
};
Pools& P() {
    static Pools p;
    return p;
}
// Under the address sanitizer every frame goes straight to malloc so misuse is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycle = false;
#else
constexpr bool kRecycle = true;
#endif
std::size_t ClassOf(std::size_t size) { return kRecycle ? (size + kGranule - 1) / kGranule - 1 : kClasses; }
}  // namespace

void* FrameAllocator::Allocate(std::size_t size) {
    Pools& p = P();
    ++p.inUse;
    std::size_t c = ClassOf(size);
    if (c >= kClasses) {
        if (void* m = std::malloc(size)) return m;
        throw std::bad_alloc();
    }
    if (!p.heads[c]) {
        const std::size_t batch = p.made[c] < kFirstBatch ? kFirstBatch : p.made[c];
        for (std::size_t i = 0; i < batch; ++i) {
            auto* b = static_cast<FreeBlock*>(std::malloc((c + 1) * kGranule));
            if (!b) break;  // what was made is kept; an empty list fails below
            b->next = p.heads[c];
            p.heads[c] = b;
            ++p.made[c];
        }
    }
    FreeBlock* b = p.heads[c];
    if (!b) {
        --p.inUse;
        throw std::bad_alloc();
    }
    p.heads[c] = b->next;
    return b;
}

void FrameAllocator::Free(void* ptr, std::size_t size) noexcept {
    if (!ptr) return;
    Pools& p = P();
    --p.inUse;
    std::size_t c = ClassOf(size);
    if (c >= kClasses) {
        std::free(ptr);
        return;
    }
    auto* b = static_cast<FreeBlock*>(ptr);
    b->next = p.heads[c];
    p.heads[c] = b;
}

std::size_t FrameAllocator::InUse() { return P().inUse; }

}  // namespace sw
