#pragma once
// Recycling allocator for routine frames: freed blocks go to a free list of their size
// class and are handed out again, so a running game allocates nothing per frame.
#include <cstddef>

namespace sw {

class FrameAllocator {
public:
    static void* Allocate(std::size_t size);
    static void Free(void* p, std::size_t size) noexcept;
    // Blocks currently handed out (tests).
    static std::size_t InUse();
};

}  // namespace sw
