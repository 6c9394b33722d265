// Template copies and handles that outlive their targets.
#include <gtest/gtest.h>

#include "Recorder.h"

using namespace sw;
using swtest::Recorder;

namespace {

// Checks what a template's copy holds and what handles read once their objects are gone. Linker
// carries references into its own tree, to an outside object and to itself, so that Instantiate
// must redirect some and leave others alone. The remaining tests cover active flags in copies,
// handles in static storage across a scene load, and how reparenting treats positions and sibling
// order.
struct Linker : Behaviour {
    SW_TYPE(Linker)
public:
    Ref<Transform> Inner;
    Ref<GameObject> Outer;
    Ref<Linker> Self;
    // References inside a container have to be redirected as well, not just those held as single
    // members.
    std::vector<Ref<Transform>> Slots;
    int Count = 0;
    static void Describe(Schema<Linker>& s) {
        s.Field("Inner", &Linker::Inner).Field("Outer", &Linker::Outer).Field("Self", &Linker::Self)
            .Field("Slots", &Linker::Slots).Field("Count", &Linker::Count);
    }
};
SW_DEFINE_TYPE(Linker)

// Static state of the kind game registries keep.
struct Registry {
    // The vector lives as long as the process, so the test that uses it empties it both before and
    // after.
    static std::vector<Ref<GameObject>>& Items() {
        static std::vector<Ref<GameObject>> v;
        return v;
    }
};

TEST(Template, CloneRemapsInnerReferencesAndKeepsOuterOnes) {
    World w;
    w.BeginScene(1, "s");
    GameObject* sceneObject = w.CreateObject("Shelf");
    GameObject* t = w.CreateTemplateObject("Crate");
    GameObject* lid = w.CreateTemplateObject("Lid", &t->transform());
    lid->transform().SetLocalPosition({0, 1, 0});
    auto* link = t->AddComponent<Linker>();
    link->Inner = &lid->transform();
    link->Outer = sceneObject;
    link->Self = link;
    link->Slots = {&lid->transform(), &t->transform()};
    link->Count = 3;
    EXPECT_FALSE(t->activeInHierarchy());  // templates never run

    GameObject* a = w.Instantiate(*t, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    // A second copy shows that making the first did not redirect the template's own references:
    // this one must point at its own Lid.
    GameObject* b = w.Instantiate(*t);
    auto* la = a->GetComponent<Linker>();
    auto* lb = b->GetComponent<Linker>();
    // Stops the test here if a copy lacks its Linker, since the lines below use both pointers.
    ASSERT_TRUE(la && lb);
    EXPECT_EQ(la->Inner.Get(), a->transform().Find("Lid"));
    EXPECT_EQ(lb->Inner.Get(), b->transform().Find("Lid"));
    EXPECT_EQ(la->Self.Get(), la);
    EXPECT_EQ(la->Slots[1].Get(), &a->transform());
    // The shelf is not part of the template's tree, so the copy must refer to the same object.
    EXPECT_EQ(la->Outer.Get(), sceneObject);
    EXPECT_EQ(la->Count, 3);
    // The copy's root stands at x = 5 and the lid keeps its local offset of y = 1, which puts it
    // at (5, 1, 0).
    EXPECT_FLOAT_EQ(la->Inner->position().x, 5.0f);
    EXPECT_FLOAT_EQ(la->Inner->position().y, 1.0f);
    EXPECT_TRUE(a->activeInHierarchy());
}

TEST(Template, CopyStartsWithTheTemplatesActiveFlags) {
    World w;
    GameObject* t = w.CreateTemplateObject("T");
    GameObject* off = w.CreateTemplateObject("Off", &t->transform());
    off->SetActive(false);
    off->AddComponent<Recorder>();
    GameObject* copy = w.Instantiate(*t);
    GameObject* copyOff = &copy->transform().Find("Off")->gameObject();
    // The flag is the copy's own. The second check asks for the effective state, which follows
    // from it.
    EXPECT_FALSE(copyOff->activeSelf());
    EXPECT_FALSE(copyOff->activeInHierarchy());
}

TEST(Handles, StaticRegistryEntriesReadEmptyAfterSceneLoad) {
    World w;
    w.SetSceneLoader([](World& world, int index, const std::string&) {
        world.ActivateScene(world.BeginScene(index, "fresh"));
        return true;
    });
    w.BeginScene(1, "first");
    Registry::Items().clear();
    GameObject* kept = w.CreateObject("Kept");
    w.DontDestroyOnLoad(*kept);
    for (int i = 0; i < 3; ++i) Registry::Items().push_back(w.CreateObject("Item"));
    // Entry 3 survives the load, unlike entries 0 to 2, which shows that handles empty one by one
    // according to their target.
    Registry::Items().push_back(kept);
    w.LoadScene(1);
    // The load asked for above is carried out in this frame; before it, the items still exist.
    w.Step(0.016f);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Registry::Items()[i]) << i;
    EXPECT_EQ(Registry::Items()[3].Get(), kept);
    // New objects may reuse the freed slots; the old handles still read empty.
    for (int i = 0; i < 10; ++i) w.CreateObject("New");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Registry::Items()[i].Get(), nullptr);
    Registry::Items().clear();
}

TEST(Transforms, ReparentKeepsWorldPoseOrLocalValues) {
    World w;
    GameObject* p = w.CreateObject("P");
    p->transform().SetPosition({10, 0, 0});
    p->transform().SetLocalScale({2, 2, 2});
    GameObject* c = w.CreateObject("C");
    c->transform().SetPosition({12, 0, 0});
    c->transform().SetParent(&p->transform(), true);
    EXPECT_NEAR(c->transform().position().x, 12.0f, 1e-5);
    // World 12 under a parent at 10 with scale 2 gives a local x of (12 - 10) / 2 = 1.
    EXPECT_NEAR(c->transform().localPosition().x, 1.0f, 1e-5);
    // Detaching with the world pose kept turns the local x back into 12, the value the next line
    // starts from.
    c->transform().SetParent(nullptr, true);
    c->transform().SetParent(&p->transform(), false);  // local (12,0,0) kept, world follows
    EXPECT_NEAR(c->transform().localPosition().x, 12.0f, 1e-5);
    // Here the local 12 goes through the parent: 10 + 2 * 12 = 34.
    EXPECT_NEAR(c->transform().position().x, 34.0f, 1e-4);
    GameObject* d = w.CreateObject("D", &p->transform());
    // C is already the first child, so D comes in behind it at index 1 until it is moved to the
    // front.
    EXPECT_EQ(d->transform().GetSiblingIndex(), 1);
    d->transform().SetAsFirstSibling();
    EXPECT_EQ(p->transform().GetChild(0), &d->transform());
    // D is a child of P, so this would close a loop in the hierarchy; it is refused with an
    // exception.
    EXPECT_THROW(p->transform().SetParent(&d->transform()), GameError);
}

}  // namespace
