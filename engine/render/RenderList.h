#pragma once
// The components of one kind that are enabled right now, kept by the render system so a
// frame walks only them and never searches the scene. Each component remembers its slot,
// so leaving the list is O(1).
#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"

namespace sw {

// T has a `uint32_t renderSlot_` (UINT32_MAX when not listed) and befriends RenderList.
template <class T>
class RenderList {
public:
    // ordered: removal keeps the order of the others (cameras and lights: the first one
    // enabled wins); otherwise the last entry fills the hole.
    explicit RenderList(bool ordered = false) : ordered_(ordered) {}

    void Add(T& c) {
        if (c.renderSlot_ != UINT32_MAX) return;
        c.renderSlot_ = uint32_t(items_.size());
        items_.push_back(Ref<T>(&c));
    }
    void Remove(T& c) {
        const uint32_t slot = c.renderSlot_;
        if (slot == UINT32_MAX || slot >= items_.size()) return;
        c.renderSlot_ = UINT32_MAX;
        if (ordered_) {
            items_.erase(items_.begin() + slot);
            for (uint32_t i = slot; i < items_.size(); ++i)
                if (T* t = items_[i].Get()) t->renderSlot_ = i;
            return;
        }
        items_[slot] = items_.back();
        items_.pop_back();
        if (slot < items_.size())
            if (T* moved = items_[slot].Get()) moved->renderSlot_ = slot;
    }
    // The component listed at `slot`, or null.
    T* At(uint32_t slot) const { return slot < items_.size() ? items_[slot].Get() : nullptr; }
    T* First() const {
        for (const Ref<T>& r : items_)
            if (T* t = r.Get()) return t;
        return nullptr;
    }
    // Visits every listed component that still exists.
    template <class F>
    void ForEach(F&& f) const {
        for (const Ref<T>& r : items_)
            if (T* t = r.Get()) f(*t);
    }
    size_t size() const { return items_.size(); }

private:
    std::vector<Ref<T>> items_;
    bool ordered_;
};

}  // namespace sw
