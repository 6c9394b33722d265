#pragma once
// Slot storage behind the renderer's handles: stable slot indices, a free list, and a
// generation per slot so a stale handle never reaches a reused slot.
#include <cstdint>
#include <vector>

#include "engine/render/RenderTypes.h"

namespace sw {

template <class T, class Handle>
class ResourcePool {
public:
    Handle Insert(T value) {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<uint32_t>(slots_.size());
            slots_.push_back({});
            // Every slot may come free at once: the list has room for that now, so that
            // removing never allocates.
            if (free_.capacity() < slots_.capacity()) free_.reserve(slots_.capacity());
        }
        Slot& s = slots_[index];
        s.value = std::move(value);
        s.alive = true;
        return Handle{index, s.generation};
    }

    T* Get(Handle h) {
        if (h.index >= slots_.size()) return nullptr;
        Slot& s = slots_[h.index];
        return (s.alive && s.generation == h.generation) ? &s.value : nullptr;
    }
    const T* Get(Handle h) const { return const_cast<ResourcePool*>(this)->Get(h); }

    bool Remove(Handle h) {
        if (!Get(h)) return false;
        Slot& s = slots_[h.index];
        s.alive = false;
        s.value = T{};
        if (++s.generation == 0) s.generation = 1;  // 0 is the empty handle
        free_.push_back(h.index);
        return true;
    }

    // Visits every live resource (used to release GPU objects at shutdown).
    template <class F>
    void ForEach(F&& f) {
        for (uint32_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].alive) f(Handle{i, slots_[i].generation}, slots_[i].value);
    }

    size_t Size() const { return slots_.size() - free_.size(); }

private:
    struct Slot {
        T value{};
        uint32_t generation = 1;
        bool alive = false;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

}  // namespace sw
