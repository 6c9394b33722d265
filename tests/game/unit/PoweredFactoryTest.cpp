// The powered gift factory: interval from its power through the curve, machine speed,
// a full grid stopping it with the warning shown, power sources' build areas opening by
// level, a drop stopped midway; a power source's pump effects used in turn.
#include "GameFixture.h"
#include "engine/core/ValueReader.h"
#include "engine/anim/AnimAssets.h"
#include "engine/anim/AnimSystem.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/store/StableIdentifier.h"
#include "game/production/Factory_gift1.h"
#include "game/production/PowerPump.h"
#include "game/production/PowerSource.h"

namespace {

// Drives a factory and a power source through game frames and checks when products appear, when
// the machine stops and which pump effects show. The factory fixture builds three closed source
// areas and a factory holding its grid and warning icon, all by hand with small numbers. Tests
// unlock the factory first, then hook up power and run frames until the grid's cells fill; drop
// events are sent by calling Droped directly. The second fixture gives a source two animated
// effects, which leave its idle queue when used and rejoin it when their clip ends.
class PoweredFactory : public GameFixture {
protected:
    Item* gift = nullptr;
    Factory_gift1* factory = nullptr;
    ItemSpawner* grid = nullptr;
    sw::GameObject* warning = nullptr;
    std::vector<BuildArea*> sources;

    void SetUp() override {
        GameFixture::SetUp();
        sw::GameObject* g = world->CreateTemplateObject("Gift");
        g->SetTag("Item");
        g->AddComponent<sw::SphereCollider>()->isTrigger = true;
        gift = g->AddComponent<Item>();
        gift->MoveDuration = 0.1f;
        for (int i = 0; i < 3; ++i) {
            sw::GameObject* a = world->BeginBuildObject("SourceArea", nullptr, false);
            a->SetActive(false);
            // The loop index becomes the last digit, which keeps the three ids different from each
            // other and from the grid's. This works for single digits only, as the id has a fixed
            // length.
            a->AddComponent<sw::StableIdentifier>()->Value = *sw::StableId::Parse("0a1b2c3d-0000-4000-8000-00000000000" + std::to_string(i));
            sources.push_back(a->AddComponent<BuildArea>());
            world->FinishBuild(*a);
        }
        // Built inactive, as the scene authors it; the grid lives inside the factory.
        sw::GameObject* f = world->BeginBuildObject("Factory", nullptr, false);
        f->SetActive(false);
        sw::GameObject* out = world->BeginBuildObject("Output", &f->transform(), false);
        out->AddComponent<sw::StableIdentifier>()->Value = *sw::StableId::Parse("0a1b2c3d-0000-4000-8000-0000000000ff");
        grid = out->AddComponent<ItemSpawner>();
        grid->TargetItem = gift;
        // Four cells in all, of which the storage table below opens 2, 3 and 4 at levels 0, 1 and
        // 2. The last level thus uses the whole grid.
        grid->Cells = {4, 1, 1};
        warning = world->BeginBuildObject("Warning", &f->transform(), false);
        warning->SetActive(false);
        factory = f->AddComponent<Factory_gift1>();
        factory->Spawner = grid;
        factory->WarningIcon = warning;
        factory->MaxStorageIndexes = {2, 3, 4};
        for (BuildArea* a : sources) factory->ConnectedSources.emplace_back(a);
        factory->AnimBaseSpeed = 1.0f;
        // With base 1 and 0.5 for each unit of power, the speed is 1 without power and 1 + 2 * 0.5
        // = 2 with two sources hooked up.
        factory->AnimSpeedPerPower = 0.5f;
        // Power against seconds for one product: 5 at none, 3 at one, 1.5 at two. The tests use
        // whole powers, so they read the keys themselves and don't depend on the shape between
        // them.
        factory->SpawnRateCurve = sw::AnimationCurve({{0, 5, 0, 0}, {1, 3, 0, 0}, {2, 1.5f, 0, 0}});
        // Finished only after every field and reference is set, so nothing in the three objects
        // starts with half of its setup.
        world->FinishBuild(*f);
        world->FinishBuild(*out);
        world->FinishBuild(*warning);
    }
    // Frames until the grid holds `n` products, or the limit; returns the game time then.
    double RunUntilProducts(size_t n, int limit = 2000) {
        // Reaching the limit isn't reported as a failure; the caller's own checks have to notice
        // that products are missing.
        for (int i = 0; i < limit && Products() < n; ++i) Frames(1);
        return world->clock().time;
    }
    // Counts taken cells, not items lying on the grid: a cell is taken as soon as its product is
    // made, while that product may still be in its drop.
    size_t Products() const { return static_cast<size_t>(grid->MaxIndex - grid->SpaceCount()); }
};

TEST_F(PoweredFactory, ThePowerSetsTheIntervalThroughTheCurveAndTheMachineSpeed) {
    factory->Unlock(true);
    EXPECT_FLOAT_EQ(factory->AnimSpeed(), 1.0f);
    factory->HookPower(true);
    const double start = world->clock().time;
    const double first = RunUntilProducts(1);
    EXPECT_GT(first - start, 3.0);
    // The window is 2.5 frames, about 0.042 s. It allows for the frame in which the time is passed
    // without letting a wrong interval through.
    EXPECT_LT(first - start, 3.0 + 2.5 / 60.0) << "a product in the first frame after more than 3 s";
    factory->HookPower(true);
    EXPECT_FLOAT_EQ(factory->AnimSpeed(), 2.0f);
    const double second = RunUntilProducts(2);
    // Measured from the first product, with the power raised right after it, so the shorter
    // interval must already apply to the product in progress.
    EXPECT_GT(second - first, 1.5);
    EXPECT_LT(second - first, 1.5 + 2.5 / 60.0);
    factory->HookPower(false);
    EXPECT_EQ(factory->PowerAmount, 1);
}

TEST_F(PoweredFactory, AFullGridStopsTheMachineWithTheWarningUntilAPick) {
    factory->Unlock(true);
    factory->HookPower(true);
    factory->HookPower(true);
    RunUntilProducts(2);  // level 0 has two cells
    EXPECT_TRUE(warning->activeSelf()) << "stopped in the frame the last cell filled";
    const size_t held = Products();
    // 300 frames are 5 s, more than three intervals of 1.5 s, so a machine still running would
    // have shown it.
    Frames(300);
    EXPECT_EQ(Products(), held);
    // Let the drop finish, then pick one product: the machine restarts.
    factory->Droped();
    Frames(1);
    factory->Droped();
    // The flight to the cell takes 0.1 s, so after half a second the items are under the grid,
    // where the search below looks for them.
    Frames(30);
    std::vector<Item*> items;
    grid->gameObject().GetComponentsInChildren<Item>(items);
    ASSERT_FALSE(items.empty());
    items.front()->Picked();
    // No frame has run since the pick: the freed cell restarts the machine within that call, at
    // the full speed for two sources.
    EXPECT_FALSE(warning->activeSelf());
    EXPECT_FLOAT_EQ(factory->AnimSpeed(), 2.0f);
    RunUntilProducts(2);
    EXPECT_TRUE(warning->activeSelf());
}

// Both sides of the build scene, after the purchase and again after an upgrade (which
// tells the factory JustUnlocked as a purchase does): the factory's look is hidden while
// the 2.1 s scene plays and comes back once it is over.
TEST_F(PoweredFactory, TheLookComesBackAfterTheBuildSceneOfAPurchaseAndOfAnUpgrade) {
    sw::GameObject* look = world->BeginBuildObject("Graphics", &factory->transform(), false);
    world->FinishBuild(*look);
    factory->Graphics = look;
    for (const char* after : {"the purchase", "an upgrade"}) {
        factory->JustUnlocked();
        EXPECT_TRUE(factory->gameObject().activeSelf()) << after;
        EXPECT_FALSE(look->activeSelf()) << "hidden while the scene of " << after << " plays";
        Frames(120);  // 2.0 s
        EXPECT_FALSE(look->activeSelf()) << "the scene of " << after << " lasts 2.1 s";
        Frames(12);  // 2.2 s
        EXPECT_TRUE(look->activeSelf()) << "the look is back after the scene of " << after;
        Frames(60);
        EXPECT_TRUE(look->activeSelf()) << after;
    }
}

TEST_F(PoweredFactory, EachLevelOpensOneMorePowerSourceArea) {
    factory->Unlock(true);
    // Unlocking alone opens the first area, for level 0; each SetLevel after it adds the next.
    EXPECT_TRUE(sources[0]->gameObject().activeSelf());
    EXPECT_FALSE(sources[1]->gameObject().activeSelf());
    factory->SetLevel(1);
    factory->SetLevel(2);
    for (BuildArea* a : sources) EXPECT_TRUE(a->gameObject().activeSelf());
    EXPECT_EQ(grid->MaxIndex, 4);
    // The tables have three entries, so 2 is the last level that can be set.
    EXPECT_THROW(factory->SetLevel(3), sw::GameError) << "a level past the tables is an authoring error";
}

TEST_F(PoweredFactory, AStoppedDropLeavesItsProductAtTheDropPointAndTheNextDropWorks) {
    factory->Unlock(true);
    factory->HookPower(true);
    RunUntilProducts(1);
    ASSERT_TRUE(factory->CurrentDrop);
    std::vector<Item*> held;
    // The grid sits inside the factory, so this search covers both. One item found means the
    // product of the first interval is the sole one.
    factory->gameObject().GetComponentsInChildren<Item>(held);
    ASSERT_EQ(held.size(), 1u);
    Item* stopped = held[0];
    // Called while the drop is still running, which the assertion on CurrentDrop makes sure of.
    factory->StopDrop();
    EXPECT_FALSE(factory->CurrentDrop);
    factory->Droped();  // the drop event comes after all: it releases nothing
    Frames(30);
    EXPECT_EQ(stopped->transform().parent(), &factory->transform()) << "it stays at the drop point";
    EXPECT_EQ(stopped->transform().localPosition(), Vec3(0.0f));
    EXPECT_FALSE(stopped->Col->enabled()) << "with its collider off, nobody picks it up";
    // The next product still reaches its cell, collider on.
    RunUntilProducts(2);
    factory->Droped();
    Frames(30);
    std::vector<Item*> onGrid;
    // Searches from the grid this time, which leaves out the stopped product hanging on the
    // factory itself.
    grid->gameObject().GetComponentsInChildren<Item>(onGrid);
    ASSERT_EQ(onGrid.size(), 1u);
    EXPECT_NE(onGrid[0], stopped);
    EXPECT_TRUE(onGrid[0]->Col->enabled());
}

// A source with two pump effects whose animation hands each back at its end (0.5 s).
class Pumps : public GameFixture {
protected:
    PowerSource* source = nullptr;
    std::vector<PowerPump*> pumps;
    std::unique_ptr<sw::AnimatorControllerAsset> controller;

    void SetUp() override {
        GameFixture::SetUp();
        // Needed before any frame runs, as the effects go back to the queue through an event in
        // their animation.
        sw::InstallAnim(*world);
        // The animators get a plain pointer to the controller, so the fixture keeps it as a member
        // for the whole test.
        controller = std::make_unique<sw::AnimatorControllerAsset>();
        controller->SetPath("test/pump.json");
        // One clip of 0.5 s that doesn't loop, with an event at its very end. That event calls
        // Deactive on the effect, which is what hands it back.
        sw::ReadAsset(*controller, {{"Data", nlohmann::json::parse(R"({"states": [{"name": "Pump", "clip": {"length": 0.5, "loop": false,
            "events": [{"time": 0.5, "functionName": "Deactive"}]}}]})")}});
        source = world->CreateObject("Source")->AddComponent<PowerSource>();
        for (int i = 0; i < 2; ++i) {
            sw::GameObject* go = world->CreateObject("Pump" + std::to_string(i), &source->transform());
            go->SetActive(false);
            auto* animator = go->AddComponent<sw::Animator>();
            animator->Controller = controller.get();
            auto* pump = go->AddComponent<PowerPump>();
            pump->Anim = animator;
            pumps.push_back(pump);
            source->Pumps.emplace_back(pump);
        }
    }
    bool Shown(int i) const { return pumps[static_cast<size_t>(i)]->gameObject().activeSelf(); }
    std::vector<PowerPump*> Idle() const {
        // Copies the queue from front to back, so comparing the result checks the order of use as
        // well as the members.
        std::vector<PowerPump*> out;
        for (const auto& p : source->Pumps) out.push_back(p.Get());
        return out;
    }
};

TEST_F(Pumps, StrokesUseTheLongestIdleEffectAndAThirdWithBothPlayingShowsNone) {
    source->Pump();
    EXPECT_TRUE(Shown(0));
    Frames(6);  // 0.1 s
    source->Pump();
    EXPECT_TRUE(Shown(1));
    source->Pump();  // both still playing: only the button would play
    EXPECT_TRUE(Idle().empty());
    // The first effect has now run 6 + 25 = 31 frames, about 0.52 s, and is over; the second has
    // run 25, about 0.42 s.
    Frames(25);  // the first one's animation has ended (0.5 s), the second's not yet
    EXPECT_FALSE(Shown(0));
    EXPECT_TRUE(Shown(1));
    EXPECT_EQ(Idle(), std::vector<PowerPump*>{pumps[0]});
    Frames(6);
    EXPECT_FALSE(Shown(1));
    // The extra parentheses keep the comma between the two pumps from splitting the macro's
    // arguments.
    EXPECT_EQ(Idle(), (std::vector<PowerPump*>{pumps[0], pumps[1]})) << "handed back in the order they ended";
    source->Pump();
    EXPECT_TRUE(Shown(0)) << "the longest idle one goes next";
    EXPECT_EQ(Idle(), std::vector<PowerPump*>{pumps[1]});
}

}  // namespace
