// Routines and delayed calls against the frame order.
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Log.h"

using namespace sw;

namespace {

// Drives routines and delayed calls on a Host frame by frame and compares what they wrote to its
// log with the order of the frame. The Routine members suspend on an awaitable and write again
// once the world resumes them during Step, while Fire and Other are operations that Invoke finds
// by name. Fixture creates the Host, runs its first frame and empties the log, so a test sees only
// what it sets off itself.
struct Host : Behaviour {
    SW_TYPE(Host)
public:
    std::vector<std::string> log;
    void Update() override { log.push_back("Update"); }
    void LateUpdate() override { log.push_back("LateUpdate"); }
    // The '@' also marks delayed calls for the calls() helper below, which tells them from hook
    // entries by that character.
    void Fire() { log.push_back("Fire@" + std::to_string(world().clock().frameCount)); }
    void Other() { log.push_back("Other@" + std::to_string(world().clock().frameCount)); }
    static void Describe(Schema<Host>& s) { s.Op("Fire", &Host::Fire).Op("Other", &Host::Other); }

    Routine Waits(float s) {
        log.push_back("first step");
        co_await WaitForSeconds{s};
        log.push_back("resumed@" + std::to_string(world().clock().frameCount));
    }
    // tick0 is written inside StartRoutine and tick1 in the first frame after it. The wait after
    // the last tick keeps the routine alive for one more frame.
    Routine EveryFrame(int n) {
        for (int i = 0; i < n; ++i) {
            log.push_back("tick" + std::to_string(i));
            co_await NextFrame{};
        }
    }
    Routine AtEndOfFrame() {
        co_await WaitForEndOfFrame{};
        log.push_back("end of frame");
    }
    bool flag = false;
    int checks = 0;
    Routine Until() {
        // The condition reads flag through this each time it is asked, so a test can change the
        // flag between frames. It also ties the routine to the Host's lifetime.
        co_await WaitUntil([this] {
            ++checks;
            return flag;
        });
        log.push_back("condition met");
    }
    Routine Throws() {
        // Waiting first moves the throw into a later Step, so the world has to handle it and not
        // the caller of StartRoutine.
        co_await NextFrame{};
        throw GameError("no item");
    }
};
SW_DEFINE_TYPE(Host)

struct Fixture : ::testing::Test {
    World w;
    Host* h = nullptr;
    void SetUp() override {
        h = w.CreateObject("Host")->AddComponent<Host>();
        w.Step(1 / 60.f);  // Start
        h->log.clear();
    }
    void Frame() { w.Step(1 / 60.f); }
};

TEST_F(Fixture, FirstStepRunsInsideStart) {
    h->StartRoutine(h->Waits(1));
    // No frame has run since StartRoutine, so the line was written before that call returned.
    ASSERT_EQ(h->log, std::vector<std::string>{"first step"});
}

TEST_F(Fixture, WaitResumesInFirstFrameWhoseClockIsPastTheMark) {
    const double start = w.clock().time;
    h->StartRoutine(h->Waits(0.5f));
    uint64_t resumedAt = 0;
    // Sixty frames make about one second, twice the wait, so a routine that never resumes fails
    // the assertion below instead of looping forever.
    for (int i = 0; i < 60 && !resumedAt; ++i) {
        Frame();
        for (auto& l : h->log)
            if (l.rfind("resumed@", 0) == 0) resumedAt = w.clock().frameCount;
    }
    ASSERT_NE(resumedAt, 0u);
    // The frame before it was still short of the mark; this one is at or past it.
    EXPECT_GE(w.clock().time, start + 0.5 - 1e-9);
    EXPECT_LT(w.clock().time - 1 / 60.0, start + 0.5 - 1e-9);
}

TEST_F(Fixture, ResumeOrderWithinAFrame) {
    h->StartRoutine(h->EveryFrame(2));
    h->StartRoutine(h->AtEndOfFrame());
    // Drops tick0, which was written on starting; the frame then shows the routine resuming
    // between Update and LateUpdate.
    h->log.clear();
    Frame();
    EXPECT_EQ(h->log, (std::vector<std::string>{"Update", "tick1", "LateUpdate", "end of frame"}));
}

TEST_F(Fixture, StoppedRoutineNeverResumes) {
    RoutineHandle r = h->StartRoutine(h->EveryFrame(10));
    Frame();
    h->StopRoutine(r);
    EXPECT_FALSE(r);
    h->log.clear();
    Frame();
    Frame();
    EXPECT_EQ(h->log, (std::vector<std::string>{"Update", "LateUpdate", "Update", "LateUpdate"}));
    // The routine is removed as well, not merely kept from writing.
    EXPECT_EQ(w.routines().ActiveCount(), 0u);
}

TEST_F(Fixture, DeactivationStopsRoutinesButNotDelayedCalls) {
    h->StartRoutine(h->EveryFrame(10));
    h->Invoke("Fire", 0.05f);
    h->gameObject().SetActive(false);
    // Checked before any frame runs: deactivation ends the routine at once.
    EXPECT_EQ(w.routines().ActiveCount(), 0u);
    h->log.clear();
    // Five frames make about 0.083 s, past the 0.05 s delay. The inactive Host gets no Update, so
    // the delayed call is the sole entry.
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_EQ(h->log.size(), 1u);
    EXPECT_EQ(h->log[0].rfind("Fire@", 0), 0u);
}

TEST_F(Fixture, StartOnAnInactiveObjectIsLoggedAndStartsNothing) {
    h->gameObject().SetActive(false);
    ScopedLogCapture cap;
    const RoutineHandle r = h->StartRoutine(h->EveryFrame(3));
    EXPECT_FALSE(r);
    EXPECT_TRUE(h->log.empty());  // not even the first step
    EXPECT_TRUE(cap.Contains("Host (Host): cannot start a routine"));
    EXPECT_EQ(w.routines().ActiveCount(), 0u);
}

TEST_F(Fixture, ConditionCheckedOncePerFrame) {
    h->StartRoutine(h->Until());
    Frame();
    // Taken as a baseline because starting the routine may already ask the condition; the test
    // fixes only the checks per later frame.
    const int afterOne = h->checks;
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(h->checks, afterOne + 3);
    EXPECT_EQ(std::count(h->log.begin(), h->log.end(), "condition met"), 0);
    h->flag = true;
    Frame();
    Frame();
    EXPECT_EQ(h->checks, afterOne + 4);  // met: never asked again
    EXPECT_EQ(std::count(h->log.begin(), h->log.end(), "condition met"), 1);
}

// Frames of 0.25 s land exactly on a 0.5 s mark: the wait ends in that frame, not the next.
TEST(Routines, WaitThatIsExactlyDueResumesInThatFrame) {
    World w;
    Host* h = w.CreateObject("Host")->AddComponent<Host>();
    w.Step(0.25f);
    h->StartRoutine(h->Waits(0.5f));
    // The wait starts at 0.25 s, so its mark is 0.75 s, reached by these two frames. Quarters are
    // exact in binary, so rounding cannot hide an off-by-one frame.
    w.Step(0.25f);
    w.Step(0.25f);
    EXPECT_NE(std::find(h->log.begin(), h->log.end(), "resumed@" + std::to_string(w.clock().frameCount)), h->log.end());
}

TEST_F(Fixture, ExceptionEndsOnlyThatRoutine) {
    ScopedLogCapture cap;
    h->StartRoutine(h->Throws());
    // Started after the throwing routine, this one must still write tick1 in the frame of the
    // throw and tick2 in the next.
    h->StartRoutine(h->EveryFrame(3));
    Frame();
    Frame();
    EXPECT_TRUE(cap.Contains("Host (Host) routine: no item"));
    EXPECT_EQ(std::count(h->log.begin(), h->log.end(), "tick2"), 1);
}

TEST_F(Fixture, DelayedCallsRunByDueTimeThenCreationOrderAndCancel) {
    // Returns the names of the calls made since it was last used, without their frame numbers, and
    // empties the log for the next check.
    auto calls = [&] {
        std::vector<std::string> out;
        for (auto& l : h->log)
            if (l.find('@') != std::string::npos) out.push_back(l.substr(0, l.find('@')));
        h->log.clear();
        return out;
    };
    h->Invoke("Other", 0.05f);
    h->Invoke("Fire", 0.02f);
    h->Invoke("Other", 0.02f);  // due with Fire, made after it
    // Two frames reach about 0.033 s: both 0.02 s calls are due, the 0.05 s one is not, although
    // it was made first. Two more reach about 0.067 s and release it.
    for (int i = 0; i < 2; ++i) Frame();
    EXPECT_EQ(calls(), (std::vector<std::string>{"Fire", "Other"}));
    for (int i = 0; i < 2; ++i) Frame();
    EXPECT_EQ(calls(), (std::vector<std::string>{"Other"}));

    h->Invoke("Other", 0.02f);
    h->Invoke("Fire", 0.02f);
    h->Invoke("Fire", 0.5f);
    h->CancelInvoke("Fire");  // both Fire calls go
    EXPECT_TRUE(h->IsInvoking("Other"));
    EXPECT_FALSE(h->IsInvoking("Fire"));
    // Forty frames make about 0.67 s, so the cancelled Fire at 0.5 s would have shown up by now.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(calls(), (std::vector<std::string>{"Other"}));
    // An unknown name is refused when the call is made, not when it would fall due.
    EXPECT_THROW(h->Invoke("Missing", 1), GameError);
}

TEST_F(Fixture, DestroyEndsDelayedCallsAndRoutines) {
    h->Invoke("Fire", 0.05f);
    h->StartRoutine(h->EveryFrame(100));
    w.Destroy(&h->gameObject());
    // One frame is shorter than the 0.05 s delay, so the pending call is gone because of the
    // destruction and not because it ran. The Host is gone after this too, so only the world is
    // asked.
    Frame();
    EXPECT_EQ(w.delayedCalls().PendingCount(), 0u);
    EXPECT_EQ(w.routines().ActiveCount(), 0u);
}

}  // namespace
