#pragma once
// Timed routines as C++20 coroutines. A routine belongs to an owner (a behaviour); its
// first step runs inside Start, later steps after each wait: seconds of game time, the
// next frame, the end of the frame, or until a condition holds (checked once a frame).
#if __has_include(<coroutine>)
#include <coroutine>
#else
// Older standard libraries (the web toolchain's) have coroutines under std::experimental
// only; the compiler accepts them under std once they are named there.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "engine/base/ObjectId.h"
#include "engine/time/FrameAllocator.h"

namespace sw {

class RoutineScheduler;

enum class RoutineWait : uint8_t { None, NextFrame, Seconds, EndOfFrame, Until };

struct RoutinePromise;

class [[nodiscard]] Routine {
public:
    using promise_type = RoutinePromise;
    using Handle = std::coroutine_handle<RoutinePromise>;
    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

private:
    Handle h_;
};

struct RoutinePromise {
    RoutineScheduler* scheduler = nullptr;
    RoutineWait wait = RoutineWait::None;
    double wakeTime = 0.0;
    bool (*predicate)(void*) = nullptr;
    void* predicateState = nullptr;
    std::exception_ptr error;

    static void* operator new(std::size_t n) { return FrameAllocator::Allocate(n); }
    static void operator delete(void* p, std::size_t n) noexcept { FrameAllocator::Free(p, n); }

    Routine get_return_object() { return Routine(Routine::Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
};

// Identifies a started routine; reads as finished once it ends or is stopped.
struct RoutineHandle {
    uint32_t slot = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return slot != 0; }
    void Reset() { *this = {}; }
};

double SchedulerTime(const RoutineScheduler* s);

struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        RoutinePromise& p = h.promise();
        p.wait = RoutineWait::Seconds;
        p.wakeTime = SchedulerTime(p.scheduler) + seconds;
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = RoutineWait::NextFrame; }
    void await_resume() const noexcept {}
};

struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = RoutineWait::EndOfFrame; }
    void await_resume() const noexcept {}
};

// Waits until `pred()` is true; the predicate lives in the routine's frame while waiting,
// so no allocation is made.
template <class P>
struct WaitUntil {
    P pred;
    explicit WaitUntil(P p) : pred(std::move(p)) {}
    bool await_ready() { return pred(); }
    void await_suspend(Routine::Handle h) noexcept {
        RoutinePromise& pr = h.promise();
        pr.wait = RoutineWait::Until;
        pr.predicate = [](void* s) { return (*static_cast<P*>(s))(); };
        pr.predicateState = &pred;
    }
    void await_resume() const noexcept {}
};

// Runs routines for their owners. Owned by the world; owners keep the head of their list.
class RoutineScheduler {
public:
    using ErrorHandler = std::function<void(ObjectId owner, std::exception_ptr)>;

    explicit RoutineScheduler(const double* clockTime) : clock_(clockTime) { records_.resize(1); }
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    void SetErrorHandler(ErrorHandler h) { onError_ = std::move(h); }
    // Starts `r` for `owner` and runs its first step now. `ownerHead` is the owner's list.
    RoutineHandle Start(Routine r, ObjectId owner, uint32_t* ownerHead);
    void Stop(RoutineHandle h);
    void StopAll(uint32_t* ownerHead);
    bool IsRunning(RoutineHandle h) const;

    // Resumes routines waiting for the next frame, for seconds or for a condition.
    void ResumeFrame();
    // Resumes routines waiting for the end of the frame.
    void ResumeEndOfFrame();
    size_t ActiveCount() const { return active_; }
    double Now() const { return *clock_; }

private:
    struct Record {
        Routine::Handle h;
        ObjectId owner;
        uint32_t generation = 1;
        uint32_t* ownerHead = nullptr;
        uint32_t prev = 0, next = 0, nextFree = 0;
        bool running = false;
        bool stopped = false;
        bool live = false;
    };
    struct Entry {
        uint32_t slot, generation;
    };
    void Step(uint32_t slot);
    void Finish(uint32_t slot);
    bool Valid(const Entry& e) const;
    void Park(uint32_t slot);

    const double* clock_;
    std::vector<Record> records_;
    uint32_t freeHead_ = 0;
    size_t active_ = 0;
    std::vector<Entry> waiting_, endOfFrame_, scratch_;
    ErrorHandler onError_;
};

inline double SchedulerTime(const RoutineScheduler* s) { return s ? s->Now() : 0.0; }

}  // namespace sw
