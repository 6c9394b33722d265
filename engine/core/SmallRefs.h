#pragma once
// A short list of handles, collected before calling out to what they name (the calls may
// add or remove components). The first N are kept inline, so the usual handful allocates
// nothing; more go to the heap.
#include <array>
#include <cstddef>
#include <vector>

#include "engine/core/Ref.h"

namespace sw {

template <class T, size_t N = 8>
class SmallRefs {
public:
    void push_back(T* object) {
        if (size_ < N)
            inline_[size_] = object;
        else
            more_.emplace_back(object);
        ++size_;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Calls f(const Ref<T>&) for each, in the order they were added.
    template <class F>
    void ForEach(F&& f) const {
        for (size_t i = 0; i < size_ && i < N; ++i) f(inline_[i]);
        for (const Ref<T>& r : more_) f(r);
    }

private:
    std::array<Ref<T>, N> inline_{};
    std::vector<Ref<T>> more_;
    size_t size_ = 0;
};

}  // namespace sw
