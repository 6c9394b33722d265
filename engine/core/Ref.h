#pragma once
// A generation-checked handle to an Object of type T. It reads as empty once the target
// is destroyed, so references between objects never dangle.
#include <functional>
#include <type_traits>

#include "engine/core/Object.h"

namespace sw {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : id_(target ? static_cast<const Object*>(target)->Id() : ObjectId{}) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    static Ref FromId(ObjectId id) {
        Ref r;
        r.id_ = id;
        return r;
    }

    // The target, or null when it has been destroyed or was never set. The id was taken
    // from a T, and a live generation means the same object, so the cast is exact.
    T* Get() const { return static_cast<T*>(Object::Resolve(id_)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // Two handles are equal when they name the same object (ids, so hashing agrees).
    bool operator==(const Ref& o) const { return id_ == o.id_; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* p) const { return Get() == p; }

    ObjectId Id() const { return id_; }
    void Reset() { id_ = {}; }

private:
    ObjectId id_;
};

}  // namespace sw

template <class T>
struct std::hash<sw::Ref<T>> {
    size_t operator()(const sw::Ref<T>& r) const noexcept {
        return (static_cast<size_t>(r.Id().index) << 32) ^ r.Id().generation;
    }
};
