// The world's lists of enabled behaviours follow every way a behaviour comes and goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

using namespace sw;

namespace {

// Puts objects through the ways a behaviour becomes enabled or stops being so, and compares the
// names in Enabled<Listed>() with an expected multiset. A type opts in by calling ListEnabled in
// Describe, and a derived type joins through Base. A case runs on a fresh Yard, whose Make gives a
// new object a listed behaviour; the shared test body then checks the list against the case's
// names and against a scene walk. Three plain tests cover refused types, a walk during which
// another list appears, and the order of scene walks.
struct Listed : Behaviour {
    SW_TYPE(Listed)
public:
    bool offOnAwake = false;  // switches its object off from its creation hook
    void Awake() override {
        if (offOnAwake) gameObject().SetActive(false);
    }
    static void Describe(Schema<Listed>& s) { s.ListEnabled(); }
};
SW_DEFINE_TYPE(Listed)

// Joins its base's list.
struct ListedChild : Listed {
    SW_TYPE(ListedChild)
public:
    // Naming the base is enough to be listed. Enabled<ListedChild>() still throws, so these
    // entries are read through Enabled<Listed>().
    static void Describe(Schema<ListedChild>& s) { s.Base<Listed>(); }
};
SW_DEFINE_TYPE(ListedChild)

struct Unlisted : Behaviour {
    SW_TYPE(Unlisted)
public:
    // No ListEnabled here, so an enabled Unlisted shows up nowhere and asking for its list throws.
    static void Describe(Schema<Unlisted>&) {}
};
SW_DEFINE_TYPE(Unlisted)

// A listed type below a listed base would need two slots in one behaviour.
struct ListedTwice : Listed {
    SW_TYPE(ListedTwice)
public:
    static void Describe(Schema<ListedTwice>& s) { s.Base<Listed>().ListEnabled(); }
};
SW_DEFINE_TYPE(ListedTwice)

// Listed apart from Listed, with a list of its own.
struct ListedOther : Behaviour {
    SW_TYPE(ListedOther)
public:
    static void Describe(Schema<ListedOther>& s) { s.ListEnabled(); }
};
SW_DEFINE_TYPE(ListedOther)

struct Yard {
    World world;
    // An object made here is listed by the time Make returns, without a Step, provided its parents
    // are active. The cases rely on that when they switch things off straight afterwards.
    GameObject* Make(const std::string& name, GameObject* parent = nullptr, bool child = false) {
        GameObject* go = world.CreateObject(name, parent ? &parent->transform() : nullptr);
        if (child)
            go->AddComponent<ListedChild>();
        else
            go->AddComponent<Listed>();
        return go;
    }
    GameObject* Named(const std::string& name) const { return world.Find(name); }
};

// A multiset ignores the order of the list but keeps duplicates, so a behaviour entered twice
// gives {"Pooled", "Pooled"} and fails where a set would hide it.
std::multiset<std::string> ListedNames(const World& w) {
    std::multiset<std::string> out;
    for (Listed* l : w.Enabled<Listed>()) out.insert(l->name());
    return out;
}

struct Case {
    // Becomes part of the gtest test name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::function<void(Yard&)> run;
    std::multiset<std::string> expected;
};

class EnabledLists : public ::testing::TestWithParam<Case> {};

TEST_P(EnabledLists, HoldExactlyTheEnabledBehaviours) {
    Yard y;
    y.world.BeginScene(1, "yard");
    GetParam().run(y);
    EXPECT_EQ(ListedNames(y.world), GetParam().expected);
    // The same set as a walk over the scene finds, and every behaviour knows its place.
    std::vector<Listed*> walked;
    y.world.FindObjectsOfType(walked, true);
    // The walk is cut down by the same rule that governs the list, so the two sets differ if an
    // entry is missing or was left behind.
    std::erase_if(walked, [](Listed* l) { return !l->isActiveAndEnabled(); });
    std::multiset<std::string> walkedNames;
    for (Listed* l : walked) walkedNames.insert(l->name());
    EXPECT_EQ(ListedNames(y.world), walkedNames);
}

const Case kCases[] = {
    {"ActiveObjectsAndDerivedTypesInTemplatesAndInactiveOnesOut",
     [](Yard& y) {
         y.Make("A");
         y.Make("Child", nullptr, true);
         GameObject* off = y.Make("Off");
         off->SetActive(false);
         GameObject* parent = y.Make("Parent");
         // UnderParent keeps its own active flag; it leaves the list because its parent is
         // switched off on the next line.
         y.Make("UnderParent", parent);
         parent->SetActive(false);
         y.world.CreateTemplateObject("Template")->AddComponent<Listed>();
         y.world.CreateObject("Other")->AddComponent<Unlisted>();
         // Neither FinishBuild nor ActivateScene follows, so the object stays under construction
         // and its behaviour is never enabled.
         GameObject* half = y.world.BeginBuildObject("Building", nullptr, false);
         half->AddComponent<Listed>();
     },
     {"A", "Child"}},
    {"DisabledAndReenabledInAnyOrderKeepTheOthers",
     [](Yard& y) {
         // The list goes ABCDE, ACDE, CDE, CD, then BCD once B returns, and ends as BD. Removals
         // hit the middle, the front and the back by creation order, so a place left stale by one
         // of them would make a later one drop the wrong entry.
         for (const char* n : {"A", "B", "C", "D", "E"}) y.Make(n);
         y.Named("B")->GetComponent<Listed>()->SetEnabled(false);
         y.Named("A")->SetActive(false);
         y.Named("E")->GetComponent<Listed>()->SetEnabled(false);
         y.Named("B")->GetComponent<Listed>()->SetEnabled(true);
         y.Named("C")->GetComponent<Listed>()->SetEnabled(false);
     },
     {"B", "D"}},
    {"ParentDeactivatedTakesItsSubtreeOutAndBack",
     [](Yard& y) {
         GameObject* root = y.Make("Root");
         GameObject* mid = y.Make("Mid", root);
         y.Make("Leaf", mid);
         GameObject* off = y.Make("OffLeaf", mid);
         // OffLeaf has its own flag off, so the root's return brings back Root, Mid and Leaf but
         // not this one. Switching Mid off then takes Leaf along and leaves Root.
         off->SetActive(false);
         root->SetActive(false);
         root->SetActive(true);
         mid->SetActive(false);
     },
     {"Root"}},
    {"PooledObjectReenabledIsListedOnce",
     [](Yard& y) {
         GameObject* go = y.Make("Pooled");
         // If switching off failed to remove the entry, three rounds would leave four entries for
         // one behaviour.
         for (int i = 0; i < 3; ++i) {
             go->SetActive(false);
             go->SetActive(true);
         }
         go->GetComponent<Listed>()->SetEnabled(true);  // already on: no second entry
     },
     {"Pooled"}},
    {"ObjectSwitchedOffByItsOwnCreationHookIsNotListed",
     [](Yard& y) {
         // Creation hooks wait for FinishBuild on an object being built, which leaves time to set
         // offOnAwake after AddComponent returns.
         GameObject* go = y.world.BeginBuildObject("Shy", nullptr, false);
         go->AddComponent<Listed>()->offOnAwake = true;
         y.Make("Plain");
         // Awake runs in here and switches the object off before the enabling step, so no entry
         // may be made for it.
         y.world.FinishBuild(*go);
     },
     {"Plain"}},
    {"CopiesOfATemplateAreListedAndTheTemplateIsNot",
     [](Yard& y) {
         GameObject* t = y.world.CreateTemplateObject("Crate");
         t->AddComponent<Listed>();
         y.world.CreateTemplateObject("Lid", &t->transform())->AddComponent<ListedChild>();
         // Each copy brings its root and its child, so two copies give four entries, the Lids
         // through the derived type.
         y.world.Instantiate(*t);
         y.world.Instantiate(*t);
     },
     {"Crate", "Crate", "Lid", "Lid"}},
    {"DestroyedObjectStaysUntilTheEndOfTheFrame",
     [](Yard& y) {
         GameObject* doomed = y.Make("Doomed");
         y.Make("DoomedChild", doomed);
         y.Make("Stays");
         y.world.Destroy(doomed);
         // Destroy has only marked the tree so far: the object and its child are both still listed
         // until the Step below ends.
         EXPECT_EQ(ListedNames(y.world), (std::multiset<std::string>{"Doomed", "DoomedChild", "Stays"}));
         y.world.Step(1 / 60.f);
     },
     {"Stays"}},
    {"DestroyedComponentLeavesAndItsObjectStays",
     [](Yard& y) {
         GameObject* go = y.Make("Host");
         y.Make("Other");
         // Takes the component alone; Host lives on without it, and the entry goes at the end of
         // the frame.
         y.world.Destroy(go->GetComponent<Listed>());
         y.world.Step(1 / 60.f);
     },
     {"Other"}},
    {"SceneChangeLeavesOnlyWhatIsKeptAndTheNewScene",
     [](Yard& y) {
         // The loader builds its scene and activates it itself; without ActivateScene, Fresh would
         // stay unfinished and unlisted.
         y.world.SetSceneLoader([](World& w, int index, const std::string&) {
             const int s = w.BeginScene(index, "next");
             w.BeginBuildObject("Fresh", nullptr, false)->AddComponent<Listed>();
             w.ActivateScene(s);
             return true;
         });
         y.Make("Old");
         // The inner Make runs first as an argument, so OldRoot exists before OldChild is placed
         // under it. Both go with the old scene.
         y.Make("OldChild", y.Make("OldRoot"));
         y.world.DontDestroyOnLoad(*y.Make("Kept"));
         // Only asks for the change; the old scene is torn down and the loader called during the
         // Step that follows.
         y.world.LoadScene(1);
         y.world.Step(1 / 60.f);
     },
     {"Fresh", "Kept"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, EnabledLists, ::testing::ValuesIn(kCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(EnabledLists, OnlyAListedTypeCanBeAskedAndOneTypeOfAChainIsListed) {
    World w;
    w.CreateObject("A")->AddComponent<Unlisted>();
    EXPECT_THROW(w.Enabled<Unlisted>(), std::logic_error);
    EXPECT_THROW(w.Enabled<ListedChild>(), std::logic_error);  // its entries share the base's list
    // A listed type with no enabled behaviour yet gives an empty list, not an error.
    EXPECT_TRUE(w.Enabled<Listed>().empty());
    EXPECT_THROW(TypeRegistry::Instance().Ensure<ListedTwice>(), std::logic_error);
}

// The first enable of another listed type makes its list; the list being walked stays put.
TEST(EnabledLists, AWalkOutlivesTheFirstEnableOfAnotherListedType) {
    World w;
    for (const char* n : {"A", "B", "C"}) w.CreateObject(n)->AddComponent<Listed>();
    std::multiset<std::string> seen;
    for (Listed* l : w.Enabled<Listed>()) {
        // True on the first round only, so the new list appears while two entries are still to be
        // visited. The type must not be Listed, as that would grow the very list being walked.
        if (seen.empty()) w.CreateObject("Other")->AddComponent<ListedOther>();
        seen.insert(l->name());
    }
    EXPECT_EQ(seen, (std::multiset<std::string>{"A", "B", "C"}));
    EXPECT_EQ(w.Enabled<ListedOther>().size(), 1u);
}

// Lists in no set order break ties by sequence, so a walk over the scene must meet
// objects in that order, also after one in the middle went.
TEST(EnabledLists, ASceneWalkMeetsObjectsInSequenceOrder) {
    World w;
    std::vector<GameObject*> made;
    for (int i = 0; i < 5; ++i) made.push_back(w.CreateObject("O" + std::to_string(i)));
    for (GameObject* go : made) go->AddComponent<Listed>();
    w.Destroy(made[1]);
    // Destruction takes effect at the end of a frame, so without this Step O1 would still be there
    // when the walk runs.
    w.Step(1 / 60.f);
    w.CreateObject("Late")->AddComponent<Listed>();
    made[3]->GetComponent<Listed>()->SetEnabled(false);
    made[3]->GetComponent<Listed>()->SetEnabled(true);  // now listed last
    std::vector<Listed*> walked;
    w.FindObjectsOfType(walked);
    // O0, O2, O3, O4 and Late: five made, one destroyed, one added.
    ASSERT_EQ(walked.size(), 5u);
    // Toggling O3 changed its place in the enabled list but not its object's sequence, so the walk
    // must still meet it between O2 and O4.
    EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end(), [](Listed* a, Listed* b) {
        return a->gameObject().sequence() < b->gameObject().sequence();
    }));
}

}  // namespace
