// Multicast callbacks: snapshots, removal of the last match, dead targets.
#include <gtest/gtest.h>

#include "engine/core/Callback.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

using namespace sw;

namespace {

// A target whose handlers can change the very callback that is calling them. Both pointers are
// borrowed from the fixture and must be set before a handler runs, which Make does.
struct Listener : Behaviour {
    SW_TYPE(Listener)
public:
    std::vector<std::string>* out = nullptr;
    Callback<int>* source = nullptr;
    void OnValue(int v) { out->push_back(name() + ":" + std::to_string(v)); }
    void AddAnother(int) { *source += Bind(this, &Listener::OnValue); }
    void RemoveSelf(int) { *source -= Bind(this, &Listener::OnValue); }
    void Fails(int) { throw GameError("broken"); }
    void ReplaceAll(int) { *source = Bind(this, &Listener::OnValue); }
    void ClearAll(int) { source->Clear(); }
    static void Describe(Schema<Listener>&) {}
};
SW_DEFINE_TYPE(Listener)

struct CallbackTest : ::testing::Test {
    World w;
    std::vector<std::string> out;
    Callback<int> cb;
    Listener* Make(const char* n) {
        auto* l = w.CreateObject(n)->AddComponent<Listener>();
        l->out = &out;
        l->source = &cb;
        return l;
    }
};

TEST_F(CallbackTest, RaiseWalksTheListAsItWasWhenTheRaiseBegan) {
    Listener* a = Make("a");
    Listener* b = Make("b");
    cb += Bind(a, &Listener::AddAnother);  // adds a.OnValue during the raise
    cb += Bind(b, &Listener::OnValue);
    cb += Bind(b, &Listener::RemoveSelf);  // removes b.OnValue during the raise
    // Walks the three handlers present at the start: b.OnValue writes "b:1" before RemoveSelf
    // takes it out, and the a.OnValue just added waits for the next raise.
    cb(1);
    EXPECT_EQ(out, std::vector<std::string>{"b:1"});
    out.clear();
    cb(2);  // a.OnValue now present (and added once more), b.OnValue gone
    // One "a:2", not two: the second a.OnValue is added during this raise. RemoveSelf runs again
    // and finds nothing to remove.
    EXPECT_EQ(out, (std::vector<std::string>{"a:2"}));
}

TEST_F(CallbackTest, RemoveTakesOutOnlyTheLastOfTwoIdenticalRegistrations) {
    Listener* a = Make("a");
    Listener* b = Make("b");
    cb += Bind(a, &Listener::OnValue);
    cb += Bind(b, &Listener::OnValue);
    cb += Bind(a, &Listener::OnValue);
    // From a, b, a this leaves a, b. Taking out the first match instead would leave b, a and
    // reverse the expected output.
    cb -= Bind(a, &Listener::OnValue);
    cb(7);
    EXPECT_EQ(out, (std::vector<std::string>{"a:7", "b:7"}));
    EXPECT_FALSE(cb.Remove(Bind(a, &Listener::AddAnother)));  // never registered: nothing happens
}

TEST_F(CallbackTest, AssignmentReplacesAllAndEmptyRaiseIsANoOp) {
    Listener* a = Make("a");
    Listener* b = Make("b");
    // Raised before anything is registered; the exact comparison at the end also shows that it
    // wrote nothing.
    cb(0);
    cb += Bind(a, &Listener::OnValue);
    cb += Bind(a, &Listener::OnValue);
    cb = Bind(b, &Listener::OnValue);
    cb(3);
    EXPECT_EQ(out, std::vector<std::string>{"b:3"});
}

// Assignment and Clear reuse the list's storage; a raise in progress and a copy of the
// callback keep what they had.
TEST_F(CallbackTest, AssignmentOrClearDuringARaiseOrOnACopyLeavesTheOtherListsAlone) {
    Listener* a = Make("a");
    Listener* b = Make("b");
    for (auto change : {&Listener::ReplaceAll, &Listener::ClearAll}) {
        out.clear();
        cb = Bind(a, change);
        cb += Bind(b, &Listener::OnValue);
        // Taken before the raise, so it holds both the changing handler and b.OnValue whatever
        // happens to cb.
        const Callback<int> copy = cb;
        cb(1);  // the raise still reaches b
        EXPECT_EQ(out, std::vector<std::string>{"b:1"});
        out.clear();
        cb(2);
        // The copy runs the changing handler again, which alters cb, and then its own b.OnValue.
        // The raise with 2 gives "a:2" after ReplaceAll and nothing after ClearAll.
        copy(3);
        EXPECT_EQ(out, change == &Listener::ReplaceAll ? (std::vector<std::string>{"a:2", "b:3"})
                                                       : std::vector<std::string>{"b:3"});
    }
}

TEST_F(CallbackTest, HandlerOfDestroyedTargetIsSkipped) {
    Listener* a = Make("a");
    Listener* b = Make("b");
    cb += Bind(a, &Listener::OnValue);
    cb += Bind(b, &Listener::OnValue);
    w.Destroy(&a->gameObject());
    // Steps a frame so the destruction is carried out before the raise; a's handler is never
    // removed from cb by hand.
    w.Step(0.016f);
    cb(5);
    EXPECT_EQ(out, std::vector<std::string>{"b:5"});
}

TEST_F(CallbackTest, AFailingHandlerIsLoggedAndTheRaiseGoesOn) {
    Listener* a = Make("a");
    Listener* b = Make("b");
    // With the member as a template argument its name is known, so the log can say "Fails"; the
    // lambda below has no such name and is logged as "callback".
    cb += Bind<&Listener::Fails>(a);
    cb += Delegate<int>::Owned(b, [](int) { throw std::runtime_error("lost"); });
    cb += Bind(b, &Listener::OnValue);
    ScopedLogCapture log;
    cb(4);
    // Two handlers in a row throw, and the third is still reached.
    EXPECT_EQ(out, std::vector<std::string>{"b:4"});
    EXPECT_TRUE(log.Contains("a (Listener) Fails: broken"));
    EXPECT_TRUE(log.Contains("b (Listener) callback: lost"));
    EXPECT_EQ(MemberName<&Listener::RemoveSelf>(), "RemoveSelf");
}

}  // namespace
