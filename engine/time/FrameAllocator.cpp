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
struct Pools {
    std::array<FreeBlock*, kClasses> heads{};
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
    if (FreeBlock* b = p.heads[c]) {
        p.heads[c] = b->next;
        return b;
    }
    if (void* m = std::malloc((c + 1) * kGranule)) return m;
    throw std::bad_alloc();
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
