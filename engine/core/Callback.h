#pragma once
// Multicast callback list. Add appends, Remove takes out the last matching registration,
// assignment replaces every registration, raising an empty list does nothing. A raise
// walks the list as it was when the raise began: handlers added or removed meanwhile
// count from the next raise. Handlers bound to an object compare equal by (target,
// member function), and a handler whose target is gone is skipped. An error thrown by
// one handler is logged with the handler's object and operation, and the raise goes on
// with the next handler: one failing subscriber never silences the others.
#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace sw {

// One sequence for every lambda delegate of every signature.
inline uint64_t NextDelegateToken() {
    static uint64_t next = 0;
    return ++next;
}

// Logs what a handler threw: "<object path> (<type>) <operation>: <what>".
void ReportHandlerError(ObjectId target, std::string_view operation, std::exception_ptr error);

// The name of a member function given as a template argument ("SaveData" for
// &PlayerController::SaveData), read from the compiler's signature of this function.
template <auto Method>
std::string_view MemberName() {
    std::string_view sig = __PRETTY_FUNCTION__;
    const size_t at = sig.find("Method = ");
    if (at == std::string_view::npos) return {};
    sig.remove_prefix(at + 9);
    sig = sig.substr(0, sig.find_first_of(";]"));
    const size_t scope = sig.rfind("::");
    return scope == std::string_view::npos ? sig : sig.substr(scope + 2);
}

template <class... Args>
class Delegate {
public:
    Delegate() = default;

    // A handler bound to a member function of a live object.
    // The member pointer is kept in the key and called through a thunk, so binding and
    // copying allocate nothing.
    template <class T>
    Delegate(T* target, void (T::*method)(Args...)) : target_(target->Id()), bound_(true) {
        static_assert(sizeof(method) <= sizeof(key_));
        std::memcpy(key_.data(), &method, sizeof(method));
        thunk_ = [](const std::array<unsigned char, 16>& key, Object* o, Args... args) {
            void (T::*m)(Args...);
            std::memcpy(&m, key.data(), sizeof(m));
            (static_cast<T*>(o)->*m)(args...);
        };
    }
    // A free function: compares equal to the same function.
    Delegate(void (*fn)(Args...)) : fn_(fn) {
        static_assert(sizeof(fn) <= sizeof(key_));
        std::memcpy(key_.data(), &fn, sizeof(fn));
        keyed_ = true;
    }
    // A lambda owned by an object: skipped once the owner is gone. Equal only to copies
    // of itself, so the delegate kept by the caller can remove its registration.
    template <class F>
    static Delegate Owned(const Object* owner, F&& f) {
        Delegate d = Lambda(std::forward<F>(f));
        d.target_ = owner->Id();
        d.bound_ = true;
        return d;
    }
    // An unowned lambda (tests, tools); equal only to copies of itself.
    template <class F>
    static Delegate Lambda(F&& f) {
        Delegate d;
        d.unique_ = true;
        const uint64_t token = NextDelegateToken();
        std::memcpy(d.key_.data(), &token, sizeof(token));
        d.fn_ = std::forward<F>(f);
        return d;
    }

    // Names the operation in error lines (Bind<&T::Method> does this itself).
    Delegate& Named(std::string_view operation) {
        operation_ = operation;
        return *this;
    }
    std::string_view operation() const { return operation_; }
    ObjectId target() const { return target_; }

    bool Alive() const { return !bound_ || Object::Resolve(target_) != nullptr; }
    explicit operator bool() const { return thunk_ || fn_; }
    void operator()(Args... args) const {
        if (thunk_) {
            if (Object* o = Object::Resolve(target_)) thunk_(key_, o, args...);
        } else if (Alive() && fn_) {
            fn_(args...);
        }
    }
    bool operator==(const Delegate& o) const {
        if (unique_ || o.unique_) return unique_ && o.unique_ && key_ == o.key_;
        return bound_ == o.bound_ && keyed_ == o.keyed_ && target_ == o.target_ && key_ == o.key_;
    }

private:
    ObjectId target_;
    bool bound_ = false;
    bool keyed_ = false;
    bool unique_ = false;
    std::array<unsigned char, 16> key_{};
    std::string_view operation_;
    void (*thunk_)(const std::array<unsigned char, 16>&, Object*, Args...) = nullptr;
    std::function<void(Args...)> fn_;
};

template <class T, class... Args>
Delegate<Args...> Bind(T* target, void (T::*method)(Args...)) {
    return Delegate<Args...>(target, method);
}

// The same, with the member function's name kept for error lines:
// `OnSaveData += sw::Bind<&ItemSpawner::SaveData>(this)`.
template <class M>
struct MemberOf;
template <class C, class... Args>
struct MemberOf<void (C::*)(Args...)> {
    using Class = C;
    using Handler = Delegate<Args...>;
};
template <auto Method, class T>
typename MemberOf<decltype(Method)>::Handler Bind(T* target) {
    using Class = typename MemberOf<decltype(Method)>::Class;
    typename MemberOf<decltype(Method)>::Handler d(static_cast<Class*>(target), Method);
    d.Named(MemberName<Method>());
    return d;
}

template <class... Args>
class Callback {
public:
    using DelegateType = Delegate<Args...>;

    Callback() = default;
    Callback(const Callback& o) : list_(o.list_) {}
    Callback& operator=(const Callback& o) {
        list_ = o.list_;
        return *this;
    }

    Callback& operator+=(const DelegateType& d) {
        Writable().push_back(d);
        return *this;
    }
    Callback& operator-=(const DelegateType& d) {
        Remove(d);
        return *this;
    }
    // Assignment replaces every registration with this one. The list's storage is kept,
    // so a callback reassigned in steady play (a pooled effect handed a new owner each
    // time it is used) allocates nothing.
    Callback& operator=(const DelegateType& d) {
        List& l = Writable();
        l.clear();
        l.push_back(d);
        return *this;
    }
    Callback& operator=(std::nullptr_t) {
        Clear();
        return *this;
    }

    // Removes the last registration equal to d; returns whether one was found.
    bool Remove(const DelegateType& d) {
        if (!list_) return false;
        for (size_t i = list_->size(); i-- > 0;) {
            if ((*list_)[i] == d) {
                List& l = Writable();
                l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        }
        return false;
    }
    // Keeps the storage for the next registration unless a raise still holds the list.
    void Clear() {
        if (list_ && list_.use_count() == 1)
            list_->clear();
        else
            list_.reset();
    }
    bool IsEmpty() const { return !list_ || list_->empty(); }
    explicit operator bool() const { return !IsEmpty(); }
    size_t Count() const { return list_ ? list_->size() : 0; }
    bool Contains(const DelegateType& d) const {
        if (!list_) return false;
        for (const auto& h : *list_)
            if (h == d) return true;
        return false;
    }

    // Calls every handler of the list as it is now; changes made meanwhile wait. What a
    // handler throws is logged, and the next handler is called.
    void Invoke(Args... args) const {
        if (!list_) return;
        std::shared_ptr<const List> snapshot = list_;
        for (const DelegateType& h : *snapshot) {
            try {
                h(args...);
            } catch (...) {
                ReportHandlerError(h.target(), h.operation(), std::current_exception());
            }
        }
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    using List = std::vector<DelegateType>;
    // Copy on write: a raise in progress keeps its own snapshot alive.
    // Lists replaced while a raise held them are kept as spares: once their raise is over
    // the next copy reuses one, so handlers that unsubscribe themselves while being raised
    // allocate nothing in steady play. There are a few, for raises that nest (a handler
    // starting work whose callback is raised at once, as a bot's next task that is done
    // as soon as it starts).
    List& Writable() {
        if (!list_) {
            list_ = std::make_shared<List>();
        } else if (list_.use_count() > 1) {
            for (std::shared_ptr<List>& spare : spares_) {
                if (spare && spare.use_count() == 1 && spare != list_) {
                    *spare = *list_;
                    std::swap(spare, list_);
                    return *list_;
                }
            }
            // Every spare is still held by a raise: keep this list in a free place, else in
            // the first (the list it replaces stays alive for its raise all the same).
            std::shared_ptr<List>* keep = &spares_[0];
            for (std::shared_ptr<List>& spare : spares_)
                if (!spare) {
                    keep = &spare;
                    break;
                }
            *keep = list_;
            list_ = std::make_shared<List>(*list_);
        }
        return *list_;
    }
    static constexpr size_t kSpares = 3;
    std::shared_ptr<List> list_;
    std::array<std::shared_ptr<List>, kSpares> spares_;
};

}  // namespace sw
