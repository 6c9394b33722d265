#pragma once
// A first-in first-out queue in one growing ring buffer: unlike std::deque it stops
// allocating once it has reached its largest size, so a pool in steady use allocates
// nothing.
#include <cstddef>
#include <utility>
#include <vector>

template <class T>
class RingQueue {
public:
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    T& front() { return items_[head_]; }
    bool contains(const T& value) const {
        for (size_t i = 0; i < count_; ++i)
            if (items_[(head_ + i) % items_.size()] == value) return true;
        return false;
    }
    void pop_front() {
        items_[head_] = T{};
        head_ = (head_ + 1) % items_.size();
        --count_;
    }
    void push_back(T value) {
        if (count_ == items_.size()) Grow();
        items_[(head_ + count_) % items_.size()] = std::move(value);
        ++count_;
    }
    template <class... A>
    void emplace_back(A&&... args) {
        push_back(T(std::forward<A>(args)...));
    }

private:
    void Grow() {
        std::vector<T> bigger(items_.empty() ? 8 : items_.size() * 2);
        for (size_t i = 0; i < count_; ++i) bigger[i] = std::move(items_[(head_ + i) % items_.size()]);
        items_ = std::move(bigger);
        head_ = 0;
    }
    std::vector<T> items_;
    size_t head_ = 0;
    size_t count_ = 0;
};
