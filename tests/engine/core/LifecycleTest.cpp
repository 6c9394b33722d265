// The order of lifecycle hooks in the situations that matter.
#include <gtest/gtest.h>

#include <functional>

#include "Recorder.h"
#include "engine/core/Log.h"

using namespace sw;
using swtest::Journal;
using swtest::Recorder;

namespace swtest {
// Runs small scenes through a World and compares the hooks that Recorder behaviours write into the
// shared Journal with an expected sequence of strings. A scenario builds its objects through
// Built, which holds their hooks back until ActivateScene, then acts on them; some clear the
// journal in between so that only the hooks under test remain. Two further tests count fixed steps
// at different time scales and check that a hook that throws is logged without stopping later
// frames.
SW_DEFINE_TYPE(Recorder)
}

namespace {

struct Thrower : Behaviour {
    SW_TYPE(Thrower)
public:
    int updates = 0;
    void Update() override {
        // Counted before the throw, so frames that end in the exception are included.
        ++updates;
        throw GameError("empty stack");
    }
    static void Describe(Schema<Thrower>&) {}
};
SW_DEFINE_TYPE(Thrower)

Recorder* Add(GameObject* go, const std::string& label) {
    auto* r = go->AddComponent<Recorder>();
    // The label is set after AddComponent returns, so a hook run inside that call would be noted
    // as ".Awake". Callers therefore add recorders only to objects being built or to templates,
    // where hooks wait.
    r->Label = label;
    return r;
}

// Builds a scene the way a loader does: objects first, hooks once the tree is complete.
struct Built {
    World world;
    int scene = 0;
    GameObject* Make(const std::string& name, GameObject* parent, bool active, std::initializer_list<const char*> labels) {
        GameObject* go = world.BeginBuildObject(name, parent ? &parent->transform() : nullptr, false);
        // The flag is set before the object is finished and has components, so an inactive object
        // reaches ActivateScene already off and gets no hooks there.
        go->SetActive(active);
        for (const char* l : labels) Add(go, l);
        return go;
    }
};

struct Scenario {
    const char* name;
    std::function<void(Built&)> run;
    std::vector<std::string> expected;
};

class Lifecycle : public ::testing::TestWithParam<Scenario> {};

TEST_P(Lifecycle, HookSequence) {
    // The journal is one static vector shared by the tests of the process, so entries from an
    // earlier scenario must go before this world is built.
    Journal().clear();
    Built b;
    b.scene = b.world.BeginScene(1, "test");
    GetParam().run(b);
    EXPECT_EQ(Journal(), GetParam().expected);
}

const Scenario kScenarios[] = {
    {"SceneLoadActiveAndInactive",
     [](Built& b) {
         // Awake and OnEnable run as a pair per behaviour, parent before child, not as two passes.
         // The Starts then all come before the first Update, and D stays silent because its object
         // is off.
         GameObject* root = b.Make("Root", nullptr, true, {"A", "B"});
         b.Make("Child", root, true, {"C"});
         b.Make("Off", root, false, {"D"});
         b.world.ActivateScene(b.scene);
         b.world.Step(1 / 60.f);
     },
     {"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "C.Awake", "C.OnEnable", "A.Start", "B.Start", "C.Start",
      "A.Update", "B.Update", "C.Update"}},
    {"InactiveObjectAwakesAtFirstActivation",
     [](Built& b) {
         GameObject* off = b.Make("Off", nullptr, false, {"D"});
         b.world.ActivateScene(b.scene);
         b.world.Step(1 / 60.f);
         // With nothing expected before this marker, it proves that loading and a whole frame gave
         // the inactive object no hook.
         Journal().push_back("--");
         // Awake belongs to the first activation only: the second one below adds just OnEnable. No
         // Step follows, so Start never appears.
         off->SetActive(true);
         off->SetActive(false);
         off->SetActive(true);
     },
     {"--", "D.Awake", "D.OnEnable", "D.OnDisable", "D.OnEnable"}},
    {"InstantiateActiveTemplate",
     [](Built& b) {
         b.world.ActivateScene(b.scene);
         GameObject* t = b.world.CreateTemplateObject("T");
         Add(t, "T");
         Add(b.world.CreateTemplateObject("TC", &t->transform()), "TC");
         // Expected as the first entry, which shows that adding recorders to a template runs no
         // hooks.
         Journal().push_back("clone");
         // The copy's Awake and OnEnable happen inside this call, before "step" is written; Start
         // waits for the frame.
         b.world.Instantiate(*t);
         Journal().push_back("step");
         b.world.Step(1 / 60.f);
     },
     {"clone", "T.Awake", "T.OnEnable", "TC.Awake", "TC.OnEnable", "step", "T.Start", "TC.Start", "T.Update",
      "TC.Update"}},
    {"NestedSetActiveCascade",
     [](Built& b) {
         GameObject* a = b.Make("A", nullptr, true, {"A"});
         GameObject* bb = b.Make("B", a, true, {"B"});
         b.Make("C", bb, false, {"C"});
         b.world.ActivateScene(b.scene);
         Journal().clear();
         // Disables A, then B through the cascade. C has its own flag off and so has nothing to be
         // told.
         a->SetActive(false);
         bb->SetActive(false);  // already inactive in the hierarchy: no hooks
         a->SetActive(true);    // B stays off, C was never on
         bb->SetActive(true);
     },
     {"A.OnDisable", "B.OnDisable", "A.OnEnable", "B.OnEnable"}},
    {"DisableHookDeactivatesAnotherObject",
     [](Built& b) {
         GameObject* a = b.Make("A", nullptr, true, {"A"});
         GameObject* other = b.Make("Other", nullptr, true, {"O"});
         auto* r = a->GetComponent<Recorder>();
         r->Other = other;
         r->deactivateOtherOnDisable = true;
         b.world.ActivateScene(b.scene);
         Journal().clear();
         // O is switched off from within A's OnDisable, so its hook is noted after A's and before
         // this call returns.
         a->SetActive(false);
         // Asks for the object's own flag, which shows that the nested call really took hold and
         // not just that a hook ran.
         Journal().push_back(other->activeSelf() ? "other on" : "other off");
     },
     {"A.OnDisable", "O.OnDisable", "other off"}},
    {"DisableHookDeactivatesItsOwnParentMidCascade",
     [](Built& b) {
         GameObject* p = b.Make("P", nullptr, true, {"P"});
         GameObject* c1 = b.Make("C1", p, true, {"C1"});
         b.Make("C2", p, true, {"C2"});
         auto* r = c1->GetComponent<Recorder>();
         r->Other = p;
         // The cascade started from P comes back to C1, whose hook is still running. C1 is already
         // off by then and must not be disabled a second time.
         r->deactivateOtherOnDisable = true;
         b.world.ActivateScene(b.scene);
         Journal().clear();
         c1->SetActive(false);  // C1's hook turns P off: P and C2 go off once each
     },
     {"C1.OnDisable", "P.OnDisable", "C2.OnDisable"}},
    {"EnableHookPlacesAnObjectUnderAChildNotYetReached",
     [](Built& b) {
         // P's enable hook parks G under P's child C before C's own hooks have run: C is
         // already active in the hierarchy, so G stays on and is never disabled.
         GameObject* p = b.Make("P", nullptr, false, {"P"});
         GameObject* c = b.Make("C", p, true, {"C"});
         GameObject* g = b.Make("G", nullptr, true, {"G"});
         auto* r = p->GetComponent<Recorder>();
         r->Guest = g;
         r->GuestParent = &c->transform();
         b.world.ActivateScene(b.scene);
         // G's own Awake and OnEnable fall in the part dropped here, so an entry from G further on
         // would mean that the move had switched it off or on.
         Journal().clear();
         p->SetActive(true);
         Journal().push_back(g->activeInHierarchy() && g->transform().parent() == &c->transform() ? "G on under C"
                                                                                                 : "G lost");
     },
     {"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable", "G on under C"}},
    {"DestroyMidFrameTakesEffectAtEndOfFrame",
     [](Built& b) {
         GameObject* a = b.Make("A", nullptr, true, {"A"});
         GameObject* victim = b.Make("V", nullptr, true, {"V"});
         auto* r = a->GetComponent<Recorder>();
         r->Other = victim;
         r->DestroyOtherInUpdate = true;
         // The id is taken while the object lives, since the pointer may not be used after the
         // Step. Resolve then tells from the id alone whether the object is gone.
         const ObjectId victimId = victim->Id();
         b.world.ActivateScene(b.scene);
         // A asks for V's destruction in its Update, yet V still gets its own Update in the same
         // frame; OnDisable and OnDestroy follow at the end.
         b.world.Step(1 / 60.f);
         Journal().push_back(Object::Resolve(victimId) ? "alive" : "gone");
     },
     {"A.Awake", "A.OnEnable", "V.Awake", "V.OnEnable", "A.Start", "V.Start", "A.Update", "V.Update", "V.OnDisable",
      "V.OnDestroy", "gone"}},
    {"SceneReloadTearsDownInTwoPhases",
     [](Built& b) {
         b.world.SetSceneLoader([](World& w, int index, const std::string&) {
             int s = w.BeginScene(index, "again");
             GameObject* go = w.BeginBuildObject("N", nullptr, false);
             Add(go, "N");
             w.ActivateScene(s);
             return true;
         });
         GameObject* root = b.Make("R", nullptr, true, {"R"});
         b.Make("K", root, true, {"K"});
         b.world.ActivateScene(b.scene);
         b.world.Step(1 / 60.f);
         Journal().clear();
         // The old scene still gets its Update in the next Step. Then both OnDisable calls run
         // before the first OnDestroy, so a disable hook can still reach the other objects of the
         // scene.
         b.world.LoadScene(1);
         b.world.Step(1 / 60.f);  // load happens at the end of this frame
         // N awoke at the end of the previous frame; its Start and first Update come here.
         b.world.Step(1 / 60.f);
     },
     {"R.Update", "K.Update", "R.OnDisable", "K.OnDisable", "R.OnDestroy", "K.OnDestroy", "N.Awake", "N.OnEnable",
      "N.Start", "N.Update"}},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, Lifecycle, ::testing::ValuesIn(kScenarios),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct Stepper : Behaviour {
    SW_TYPE(Stepper)
public:
    int steps = 0;
    void FixedUpdate() override { ++steps; }
    static void Describe(Schema<Stepper>&) {}
};
SW_DEFINE_TYPE(Stepper)

TEST(PhysicsSteps, FollowTheClockAndNoTimeScaleCanHangAFrame) {
    struct Case {
        float timeScale;
        int frames, steps;  // physics steps expected over those frames of 1/60 s
    };
    // 60 frames at scale 1 and 30 at scale 2 both make one second, so 50 steps mean 0.02 s per
    // step. The huge scale would ask for an endless number, and the count is held at 64 per frame,
    // 192 over three.
    const Case cases[] = {{1.0f, 60, 50}, {2.0f, 30, 50}, {1e30f, 3, 3 * 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeScale);
        World w;
        w.clock().timeScale = c.timeScale;
        auto* s = w.CreateObject("Body")->AddComponent<Stepper>();
        ScopedLogCapture cap;
        w.Step(1.0f / 60.0f);  // the first frame starts it; steps begin with the next
        s->steps = 0;
        for (int i = 0; i < c.frames; ++i) w.Step(1.0f / 60.0f);
        EXPECT_EQ(s->steps, c.steps);
        // The warning is expected once although several frames hit the limit. The 100 merely
        // separates the huge scale from the two ordinary ones.
        EXPECT_EQ(cap.Count("physics cannot keep up"), c.timeScale > 100 ? 1u : 0u);
    }
}

TEST(LifecycleErrors, ThrowingHookIsLoggedAndPlayGoesOn) {
    World w;
    ScopedLogCapture cap;
    auto* t = w.CreateObject("Boom")->AddComponent<Thrower>();
    w.Step(0.02f);
    w.Step(0.02f);
    // Two frames give two updates, so a behaviour that threw is not switched off.
    EXPECT_EQ(t->updates, 2);
    // The entry names the object, the type, the hook and the exception's text, and it is written
    // again for the second throw.
    EXPECT_EQ(cap.Count("Boom (Thrower) Update: empty stack"), 2u);
}

}  // namespace
