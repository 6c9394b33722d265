// Loading scenes, placed templates with overrides, references and assets from the
// fixture content folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "tests/engine/content/TestTypes.h"

namespace sw::test {
namespace {

namespace fs = std::filesystem;

// Rooted at SW_SOURCE_DIR, not at the working directory of the test run.
const fs::path kFixtures = fs::path(SW_SOURCE_DIR) / "tests/scenarios/content";

// Each test gets a fresh world and a content loader tied to it, so scenes, templates and assets
// cached by one test are not carried into the next.
class ContentLoad : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestTypes();
        // The log is static and outlives each fixture; entries left by an earlier test would break
        // the exact comparisons.
        AwakeLog().clear();
    }
    // Throws instead of returning null so callers can chain on the result; by default googletest
    // reports the exception as a failure of the running test, with the missing path in its text.
    GameObject& Get(const char* path) {
        GameObject* go = Find(path);
        if (!go) throw std::runtime_error(std::string("no object ") + path);
        return *go;
    }
    // Finds inactive objects too (World::Find only sees active ones).
    GameObject* Find(std::string_view path) {
        // With no slash, find gives npos and first is the whole path, so the root itself is
        // returned. For "HouseB/Door", first is "HouseB" and substr(7) hands "Door" to that root's
        // transform.
        std::string_view first = path.substr(0, path.find('/'));
        for (GameObject* r : world.RootObjects())
            if (r->name() == first) {
                if (first.size() == path.size()) return r;
                // A miss below one root does not end the search: a later root of the same name is
                // still tried.
                if (Transform* t = r->transform().Find(path.substr(first.size() + 1))) return &t->gameObject();
            }
        return nullptr;
    }
    // Declared before content, which is built from it: members are destroyed in reverse order, so
    // the world outlives the loader.
    World world;
    Content content{kFixtures, world};
};

TEST_F(ContentLoad, SceneBuildsHierarchyPoseAndActiveFlags) {
    ASSERT_TRUE(content.LoadScene("scenes/village.json")) << ::testing::PrintToString(content.Errors());
    EXPECT_TRUE(content.Errors().empty());
    ASSERT_NE(world.activeScene(), nullptr);
    EXPECT_EQ(world.activeScene()->name, "village");
    EXPECT_EQ(world.activeScene()->buildIndex, 0);

    std::vector<std::string> roots;
    for (GameObject* r : world.RootObjects()) roots.push_back(r->name());
    EXPECT_EQ(roots, (std::vector<std::string>{"Square", "HouseA", "HouseB", "Spawner"}));

    GameObject& square = Get("Square");
    EXPECT_EQ(square.tag(), "Ground");
    EXPECT_EQ(square.transform().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(square.transform().localScale(), glm::vec3(2, 2, 2));
    // The direction is computed through the rotation, hence the tolerance; the positions and
    // scales are small whole numbers that floats hold exactly.
    glm::vec3 forward = square.transform().forward();
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);  // 90 degrees about y turns +z to +x
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
    EXPECT_EQ(Get("HouseA").transform().localPosition(), glm::vec3(10, 0, 0));
    EXPECT_EQ(Get("HouseA").transform().localScale(), glm::vec3(3, 3, 3)) << "one number scales every axis";
    EXPECT_EQ(Get("HouseB").transform().localScale(), glm::vec3(1, 1, 1));

    GameObject& bucket = Get("Square/Well/Bucket");
    EXPECT_FALSE(bucket.activeSelf());
    EXPECT_FALSE(bucket.activeInHierarchy());
    // Bucket's inactive flag must not spread up to its parent, and GetComponent still reaches
    // components on the inactive object.
    EXPECT_TRUE(Get("Square/Well").activeInHierarchy());
    EXPECT_EQ(bucket.GetComponent<CtSlot>()->Index, 6);
    EXPECT_FALSE(Get("HouseA/Lamp").activeSelf());
    EXPECT_FALSE(Get("HouseB/Lamp").activeSelf());
}

TEST_F(ContentLoad, PlacedTemplatesDifferWhereOverriddenAndKeepTheirOwnInnerReferences) {
    ASSERT_TRUE(content.LoadScene("scenes/village.json")) << ::testing::PrintToString(content.Errors());
    auto* a = Get("HouseA").GetComponent<CtMover>();
    auto* b = Get("HouseB").GetComponent<CtMover>();
    ASSERT_TRUE(a && b);
    std::vector<CtMover*> moversOnB;
    Get("HouseB").GetComponents(moversOnB);
    EXPECT_EQ(moversOnB.size(), 1u) << "an entry of a type the template has overrides it, it adds nothing";

    EXPECT_EQ(a->Speed, 1.0f);
    EXPECT_EQ(b->Speed, 4.5f);
    EXPECT_EQ(b->Label, "house") << "fields left out of an override keep the template's values";
    // Overrides reach children too: both doors come from the same template, but HouseB's Index
    // becomes 9 while HouseA's stays 1.
    EXPECT_EQ(Get("HouseA/Door").GetComponent<CtSlot>()->Index, 1);
    EXPECT_EQ(Get("HouseB/Door").GetComponent<CtSlot>()->Index, 9);

    // Inner references point into their own copy; overridden ones at the scene object.
    EXPECT_EQ(a->Slot.Get(), Get("HouseA/Door").GetComponent<CtSlot>());
    EXPECT_EQ(a->Target.Get(), &Get("HouseA/Door/Knob"));
    EXPECT_EQ(b->Slot.Get(), Get("HouseB/Door").GetComponent<CtSlot>());
    EXPECT_EQ(b->Target.Get(), &Get("Square/Well"));

    // An override of a type the child lacks adds the component, with scene paths.
    auto* added = Get("HouseB/Lamp").GetComponent<CtMover>();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Label, "added");
    EXPECT_EQ(added->Slot.Get(), Get("HouseA/Door").GetComponent<CtSlot>());
    EXPECT_EQ(Get("HouseA/Lamp").GetComponent<CtMover>(), nullptr);

    // The template itself is untouched, cached and never part of the scene.
    const GameObject* tmpl = content.Template("templates/house.json");
    ASSERT_NE(tmpl, nullptr);
    // Another spelling of the path must give the same pointer, not a second copy of the template.
    EXPECT_EQ(content.Template("./templates/house.json"), tmpl);
    EXPECT_TRUE(tmpl->isTemplate());
    EXPECT_FALSE(tmpl->activeInHierarchy());
    // Read after HouseB was placed with Speed 4.5 and door Index 9: the template still holds 1 for
    // both, so overrides are written to the copy.
    EXPECT_EQ(tmpl->GetComponent<CtMover>()->Speed, 1.0f);
    EXPECT_EQ(tmpl->transform().Find("Door")->gameObject().GetComponent<CtSlot>()->Index, 1);
    // A reference to a template resolves to the cached template itself, not to a placed copy.
    EXPECT_EQ(Get("Spawner").GetComponent<CtMover>()->Spawn.Get(), tmpl);
}

TEST_F(ContentLoad, TemplatesPlacedInsideTemplatesRemapThroughEveryCopy) {
    ASSERT_TRUE(content.LoadScene("scenes/town.json")) << ::testing::PrintToString(content.Errors());
    // Both streets get the same checks, so a reference that leaked from one copy into the other
    // fails for at least one of them.
    for (std::string street : {"Main", "Side"}) {
        SCOPED_TRACE(street);
        auto* s = Get(street.c_str()).GetComponent<CtMover>();
        EXPECT_EQ(s->Target.Get(), &Get(street.c_str()));
        EXPECT_EQ(s->Slot.Get(), Get((street + "/North/Door").c_str()).GetComponent<CtSlot>());
        auto* south = Get((street + "/South").c_str()).GetComponent<CtMover>();
        // South's Target crosses to its sibling North while its Slot stays in its own copy, and
        // both must land inside the current street: for Main, Main/North/Door/Knob and
        // Main/South/Door.
        EXPECT_EQ(south->Target.Get(), &Get((street + "/North/Door/Knob").c_str()));
        EXPECT_EQ(south->Slot.Get(), Get((street + "/South/Door").c_str()).GetComponent<CtSlot>());
        // The 3 belongs to South's door; North's door in the same street still has 1, so a nested
        // override does not spill onto its sibling.
        EXPECT_EQ(Get((street + "/South/Door").c_str()).GetComponent<CtSlot>()->Index, 3);
        EXPECT_EQ(Get((street + "/North/Door").c_str()).GetComponent<CtSlot>()->Index, 1);
    }
}

TEST_F(ContentLoad, ListsOfReferencesAndSharedAssetsResolve) {
    ASSERT_TRUE(content.LoadScene("scenes/village.json")) << ::testing::PrintToString(content.Errors());
    auto* spawner = Get("Spawner").GetComponent<CtMover>();
    ASSERT_NE(spawner, nullptr);
    // The component is disabled but its object is active, which is why the hook order test still
    // expects an Awake from Spawner.
    EXPECT_FALSE(spawner->enabled());
    EXPECT_FALSE(spawner->isActiveAndEnabled());
    ASSERT_EQ(spawner->Slots.size(), 3u);
    EXPECT_EQ(spawner->Slots[0].Get(), Get("HouseA/Door").GetComponent<CtSlot>());
    EXPECT_EQ(spawner->Slots[1].Get(), Get("HouseB/Door").GetComponent<CtSlot>());
    EXPECT_EQ(spawner->Slots[2].Get(), Get("Square").GetComponent<CtSlot>());

    // One asset per path, whichever way it was written; a cycle between assets is fine.
    auto* catalogue = dynamic_cast<CtCatalogue*>(content.LoadAsset("assets/catalogue.json"));
    ASSERT_NE(catalogue, nullptr);
    EXPECT_EQ(spawner->Catalogue.Get(), catalogue);
    EXPECT_EQ(Get("HouseB").GetComponent<CtMover>()->Catalogue.Get(), catalogue);
    EXPECT_EQ(catalogue->name(), "catalogue");
    EXPECT_EQ(catalogue->path(), "assets/catalogue.json");
    EXPECT_EQ(catalogue->Items, (std::vector<std::string>{"sled", "gift"}));
    // References from two movers, the parent's reference back and the explicit load still add up
    // to one Loaded call.
    EXPECT_EQ(catalogue->loadedCalls, 1);
    ASSERT_TRUE(catalogue->Parent);
    EXPECT_EQ(catalogue->Parent->Items, (std::vector<std::string>{"coal"}));
    EXPECT_EQ(catalogue->Parent->Parent.Get(), catalogue);
}

// CtMover's Awake adds a word for each of Slot, Target and Catalogue that is set at that moment,
// so a hook run too early would lose words. Spawner shows only "catalogue" although its Slots list
// is filled, because Awake does not look at Slots.
TEST_F(ContentLoad, HooksRunOnlyOnceEveryReferenceIsSet) {
    ASSERT_TRUE(content.LoadScene("scenes/village.json")) << ::testing::PrintToString(content.Errors());
    // Hierarchy order; inactive objects (Bucket, the lamps) wait for their activation.
    EXPECT_EQ(AwakeLog(), (std::vector<std::string>{
                              "Square:CtSlot",
                              "Square/Well:CtSlot",
                              "HouseA:CtMover slot target",
                              "HouseA/Door:CtSlot",
                              "HouseB:CtMover slot target catalogue",
                              "HouseB/Door:CtSlot",
                              "Spawner:CtMover catalogue",
                          }));
    AwakeLog().clear();
    // The template's own CtSlot wakes before the CtMover that the scene's override added.
    Get("HouseB/Lamp").SetActive(true);
    EXPECT_EQ(AwakeLog(), (std::vector<std::string>{"HouseB/Lamp:CtSlot", "HouseB/Lamp:CtMover slot"}));
}

TEST_F(ContentLoad, WorldLoadsScenesThroughTheInstalledLoader) {
    // Must come before the world's load calls below, which reach the content folder through this
    // loader.
    content.Install();
    ASSERT_TRUE(world.LoadSceneNow(1));
    EXPECT_EQ(world.activeScene()->name, "empty");
    EXPECT_EQ(world.activeSceneBuildIndex(), 1);

    world.LoadScene("village");  // at the end of the frame, replacing the scene
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(world.activeSceneBuildIndex(), 0);
    // Four is village's own root count: Square, HouseA, HouseB and Spawner.
    EXPECT_EQ(world.RootObjects().size(), 4u);

    // Scenes outside the content folder by name; their templates come from the content.
    fs::path extra = fs::temp_directory_path() / ("sw_content_extra_" + std::to_string(::getpid()));
    // The process id in the folder name keeps test processes that run at the same time from
    // sharing it.
    fs::create_directories(extra);
    // The temporary stream closes at the end of this statement, so the file is fully written
    // before the scene is loaded.
    std::ofstream(extra / "side.json") << R"({"objects": [{"template": "templates/house.json", "name": "Shed"}]})";
    content.AddSearchRoot(extra);
    // With -1 the name selects the scene, which is found through the search root just added.
    ASSERT_TRUE(world.LoadSceneNow(-1, "side")) << ::testing::PrintToString(content.Errors());
    EXPECT_EQ(world.activeScene()->name, "side");
    ASSERT_EQ(world.RootObjects().size(), 1u);
    EXPECT_EQ(world.RootObjects()[0]->name(), "Shed");
    fs::remove_all(extra);

    // Capture starts before the failing calls so that their messages are caught. With two scenes
    // in build.json the valid indices are 0 and 1, so 7 is refused.
    ScopedLogCapture log;
    EXPECT_FALSE(world.LoadSceneNow(7));
    EXPECT_TRUE(log.Contains("build.json: expected a scene at build index 7, found 2 scene(s)"));
    EXPECT_FALSE(content.LoadSceneByName("nowhere"));
    EXPECT_FALSE(content.Errors().empty());
}

// Does without the fixture because here the world must own the Content; the types are therefore
// registered by hand.
TEST(ContentService, OwnedByTheWorldLikeAnyService) {
    RegisterTestTypes();
    World world;
    // The world takes the unique_ptr, so this plain pointer is valid only while the world lives
    // and must not be deleted.
    Content* content = world.AddService(std::make_unique<Content>(kFixtures, world));
    content->Install();
    ASSERT_TRUE(world.LoadSceneNow(0)) << ::testing::PrintToString(content->Errors());
    EXPECT_EQ(world.Service<Content>(), content);
    EXPECT_NE(content->LoadAsset("assets/base.json"), nullptr);
}

TEST_F(ContentLoad, CheckAllPassesCleanContentWithoutRunningHooks) {
    std::vector<std::string> problems;
    EXPECT_TRUE(content.CheckAll(problems)) << ::testing::PrintToString(problems);
    EXPECT_TRUE(problems.empty());
    // SetUp emptied the log, so finding it still empty shows that no test behaviour's Awake ran
    // during the check.
    EXPECT_TRUE(AwakeLog().empty());
    EXPECT_EQ(world.objectCount(), 0u) << "checking builds into a scratch world";
}

}  // namespace
}  // namespace sw::test
