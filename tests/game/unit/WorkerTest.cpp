// Worker agents: energy, the hungry queue, tiredness, feeding by a standing carrier and
// by a bot; the energy bar; food plants.
#include "GameFixture.h"
#include "engine/core/ValueReader.h"
#include "engine/anim/AnimAssets.h"
#include "engine/anim/AnimSystem.h"
#include "engine/anim/Animation.h"
#include "engine/physics/Collider.h"
#include "game/core/LevelLoad.h"
#include "game/items/Carrier.h"
#include "engine/render/WorldText.h"
#include "game/presentation/PowerLabel.h"
#include "game/production/Agent.h"
#include "game/production/PowerSource.h"
#include "game/production/FoodPlant.h"
#include "game/production/ProgressBar.h"

namespace {

class Workers : public GameFixture {
protected:
    Item* food = nullptr;
    Agent* tmpl = nullptr;
    std::vector<bool> tiredCalls;

    void SetUp() override {
        GameFixture::SetUp();
        food = MakeItemTemplate("Food", ItemType::Food, 0.1f);

        sw::GameObject* w = world->BeginBuildObject("Worker", nullptr, true);
        sw::GameObject* bar = world->BeginBuildObject("Bar", &w->transform(), true);
        sw::GameObject* icon = world->BeginBuildObject("Tired", &w->transform(), true);
        icon->SetActive(false);
        auto* pb = bar->AddComponent<ProgressBar>();
        pb->BarMaxEnergy = 5.0f;
        pb->BarMinFill = 0.1f;
        pb->AlertAmount = 0.3f;
        pb->Bar = bar->AddComponent<sw::UiImage>();
        tmpl = w->AddComponent<Agent>();
        tmpl->MaxEnergy = 10.0f;
        tmpl->EnergyUseRate = 1.0f;
        tmpl->ItemEnergy = 3.0f;
        tmpl->FetchRate = 0.5f;
        tmpl->EnergyBar = pb;
        tmpl->TiredIcon = icon;
        world->FinishBuild(*w);
    }
    Agent* MakeWorker() {
        Agent* a = tmpl->Create(nullptr, Vec3(0.0f), Quat(1, 0, 0, 0));
        a->OnTired = sw::Delegate<bool>::Lambda([this](bool t) { tiredCalls.push_back(t); });
        return a;
    }
    // A carrier holding `count` food, standing inside the worker's trigger.
    Carrier* CarrierAt(Agent* a, int count) {
        sw::GameObject* go = world->CreateObject("Player");
        go->SetTag("Carrier");
        sw::GameObject* point = world->CreateObject("Pile", &go->transform());
        auto* c = go->AddComponent<Carrier>();
        c->StorePoint = &point->transform();
        auto* col = go->AddComponent<sw::SphereCollider>();
        Frames(1);
        for (int i = 0; i < count; ++i) c->GetItem(food->Create(nullptr, {}));
        Frames(10);
        a->OnTriggerEnter(*col);
        return c;
    }
    static float Energy(const Agent* a) { return a->CurrentEnergy; }
};

TEST_F(Workers, WorkDrainsEnergyJoinsTheQueueOnceAndTiresAtZero) {
    EXPECT_FALSE(Agent::HasHungryAgent());
    int hungry = 0;
    Agent::OnTargetHungry += sw::Delegate<>::Lambda([&] { ++hungry; });
    Agent* a = MakeWorker();
    a->SetWorkMode();
    Frames(295);  // 4.92 s
    EXPECT_FALSE(a->IsInQueue());
    EXPECT_FALSE(a->EnergyBar->gameObject().activeSelf()) << "the bar hides above its threshold";
    Frames(10);
    EXPECT_TRUE(a->IsInQueue());
    EXPECT_TRUE(a->EnergyBar->gameObject().activeSelf());
    EXPECT_EQ(hungry, 1);
    Frames(290);  // 9.92 s
    EXPECT_TRUE(a->IsWorking);
    EXPECT_TRUE(tiredCalls.empty());
    Frames(10);
    EXPECT_FALSE(a->IsWorking);
    EXPECT_EQ(Energy(a), 0.0f);
    EXPECT_EQ(tiredCalls, std::vector<bool>{true});
    EXPECT_TRUE(a->TiredIcon->activeSelf());
    Frames(60);
    EXPECT_EQ(Energy(a), 0.0f);
    EXPECT_EQ(hungry, 1);
    EXPECT_EQ(tiredCalls.size(), 1u);
    ASSERT_TRUE(Agent::HasHungryAgent());
    EXPECT_EQ(Agent::GetHungryAgent(), a);
    EXPECT_FALSE(Agent::HasHungryAgent()) << "queued once only";
}

// The name over a power source and its worker's bar share one spot: the name gives way
// while the bar shows and comes back once the worker is fed above the bar's threshold.
TEST_F(Workers, ThePowerSourcesNameGivesWayToItsWorkersBar) {
    auto* source = world->CreateObject("Source")->AddComponent<PowerSource>();
    sw::GameObject* name = world->CreateObject("Name", &source->transform());
    auto* text = name->AddComponent<sw::WorldText>();
    name->AddComponent<PowerLabel>()->Source = source;
    Frames(2);
    EXPECT_TRUE(text->enabled()) << "a source with no worker yet";
    Agent* a = MakeWorker();
    source->CurrentAgent = a;
    a->SetWorkMode();
    Frames(295);
    EXPECT_TRUE(text->enabled()) << "the worker is above its threshold, its bar hidden";
    Frames(10);
    ASSERT_TRUE(a->EnergyBar->gameObject().activeSelf());
    EXPECT_FALSE(text->enabled()) << "the bar shows in the name's spot";
    a->CurrentEnergy = a->MaxEnergy;
    Frames(1);
    ASSERT_FALSE(a->EnergyBar->gameObject().activeSelf());
    EXPECT_TRUE(text->enabled());
}

TEST_F(Workers, AStandingCarrierFeedsWhatIsNeededOneItemPerFetchRate) {
    Agent* a = MakeWorker();
    a->SetWorkMode();
    Frames(330);
    ASSERT_TRUE(a->IsInQueue());
    a->CurrentEnergy = 4.0f;
    a->IsWorking = false;     // tired
    a->EnergyUseRate = 0.0f;  // and the energy holds still once it works again
    Carrier* c = CarrierAt(a, 3);
    c->TouchCallback.Invoke(false);
    // needed = floor(6 / 3) = 2: both leave the carrier at once.
    EXPECT_EQ(c->ItemCount(ItemType::Food), 1);
    Frames(7);  // the first lands
    EXPECT_FLOAT_EQ(Energy(a), 7.0f);
    EXPECT_FALSE(a->IsInQueue());
    EXPECT_EQ(tiredCalls, std::vector<bool>{false}) << "a tired agent wakes with the first item";
    Frames(30);  // the second leaves FetchRate after the first
    EXPECT_FLOAT_EQ(Energy(a), 10.0f);
    // At the threshold or above, the bar is hidden and nothing more is taken.
    c->TouchCallback.Invoke(false);
    EXPECT_EQ(c->ItemCount(ItemType::Food), 1);
}

TEST_F(Workers, ItemsNeededFromAStandingCarrier) {
    struct Case {
        float energy, itemEnergy;
        int held, taken;
    };
    const Case cases[] = {
        {4.5f, 10.0f, 3, 1},  // floor(5.5 / 10) = 0 is raised to 1
        {1.0f, 3.0f, 2, 2},   // needed 3, bounded by what the carrier holds
        {5.0f, 3.0f, 3, 0},   // at the threshold: the bar is hidden
        {2.0f, 3.0f, 0, 0},   // no food at all
    };
    for (const Case& k : cases) {
        Agent* a = MakeWorker();
        a->ItemEnergy = k.itemEnergy;
        a->CurrentEnergy = k.energy;
        Carrier* c = CarrierAt(a, k.held);
        c->TouchCallback.Invoke(false);
        EXPECT_EQ(k.held - c->ItemCount(ItemType::Food), k.taken) << "energy " << k.energy;
    }
}

TEST_F(Workers, InterruptedFeedingGivesTheUnsentFoodBack) {
    Agent* a = MakeWorker();
    a->EnergyUseRate = 0.0f;
    a->CurrentEnergy = 1.0f;  // needs 3
    Carrier* c = CarrierAt(a, 3);
    c->TouchCallback.Invoke(false);
    EXPECT_EQ(c->ItemCount(ItemType::Food), 0);
    Frames(7);
    c->TouchCallback.Invoke(true);  // a finger goes down before the rest were sent
    Frames(40);
    EXPECT_FLOAT_EQ(Energy(a), 4.0f);
    EXPECT_EQ(c->ItemCount(ItemType::Food), 2) << "the two unsent items are back on the pile";
}

TEST_F(Workers, ABotHandsOverAllItsFoodAndTheQueueMarkClears) {
    Agent* a = MakeWorker();
    a->SetWorkMode();
    Frames(330);
    ASSERT_TRUE(a->IsInQueue());
    ASSERT_EQ(Agent::GetHungryAgent(), a);
    Carrier* bot = CarrierAt(a, 3);
    a->ForceFood(bot);
    EXPECT_EQ(bot->ItemCount(ItemType::Food), 0);
    Frames(70);  // the third item has just landed
    EXPECT_GT(Energy(a), 9.8f);
    EXPECT_LE(Energy(a), 10.0f) << "energy is capped";
    EXPECT_FALSE(a->IsInQueue());

    // A bot with nothing to give clears the mark at once.
    Agent* b = MakeWorker();
    b->SetWorkMode();
    Frames(330);
    ASSERT_TRUE(b->IsInQueue());
    b->ForceFood(bot);
    EXPECT_FALSE(b->IsInQueue());
}

TEST_F(Workers, TheHungryQueueIsDroppedAtALevelChange) {
    Agent* a = MakeWorker();
    a->SetWorkMode();
    Frames(330);
    ASSERT_TRUE(Agent::HasHungryAgent());
    LevelLoad::OnSceneChange.Invoke();
    EXPECT_FALSE(Agent::HasHungryAgent());
}

TEST_F(Workers, TheBarFillsBelowItsThresholdAndTurnsToAlert) {
    Agent* a = MakeWorker();
    ProgressBar* bar = a->EnergyBar.Get();
    auto* image = static_cast<sw::UiImage*>(bar->Bar.Get());
    struct Case {
        float energy;
        bool shown;
        float fill;
        bool alert;
    };
    const Case cases[] = {{6.0f, false, 1.0f, false}, {4.0f, true, 0.8f, false}, {1.5f, true, 0.3f, true},
                          {0.0f, true, 0.1f, true}};
    for (const Case& k : cases) {
        bar->SetCurrentEnergy(k.energy);
        EXPECT_EQ(bar->gameObject().activeSelf(), k.shown) << k.energy;
        EXPECT_FLOAT_EQ(image->fillAmount, k.fill) << k.energy;
        EXPECT_EQ(image->color, k.alert ? bar->AlertColor : bar->NormalColor) << k.energy;
    }
}

TEST_F(Workers, TheHammerStrokeOfTheModelReachesOnHammer) {
    sw::InstallAnim(*world);
    auto clip = std::make_unique<sw::AnimationClipAsset>();
    clip->SetName("work");
    clip->SetPath("test/work.json");
    sw::ReadAsset(*clip, {{"Data", nlohmann::json::parse(
                                        R"({"length": 0.5, "loop": true, "events": [{"time": 0.25, "functionName": "HammerDown"}]})")}});
    Agent* a = MakeWorker();
    sw::GameObject* model = world->CreateObject("Model", &a->transform());
    model->SetActive(false);
    model->AddComponent<sw::Animation>()->clips = {clip.get()};
    model->SetActive(true);
    int strokes = 0;
    a->OnHammer += sw::Delegate<>::Lambda([&] { ++strokes; });
    Frames(60);
    EXPECT_EQ(strokes, 2);
    world.reset();
}

TEST_F(Workers, FoodGrownAtAChildPointWhileThePlantComesOnStaysOnThePlant) {
    // The plant's enable hook takes the food from its pool and parks it under a child
    // that activation has not reached yet; it must stay there, not go back to the pool.
    sw::GameObject* go = world->CreateObject("Plant");
    go->SetActive(false);
    sw::GameObject* point = world->CreateObject("Point", &go->transform());
    auto* plant = go->AddComponent<FoodPlant>();
    plant->Item_prefab = food;
    plant->Itempoint = &point->transform();
    go->SetActive(true);
    ASSERT_EQ(point->transform().childCount(), 1u);
    sw::GameObject& grown = point->transform().children()[0]->gameObject();
    EXPECT_TRUE(grown.activeInHierarchy());
    Frames(2);
    EXPECT_EQ(grown.transform().parent(), &point->transform()) << "not moved back under its pool";
    EXPECT_TRUE(grown.activeInHierarchy());
}

TEST_F(Workers, APlantRegrowsSpawnRateSecondsAfterEachPick) {
    sw::GameObject* go = world->CreateObject("Plant");
    go->SetActive(false);
    auto* plant = go->AddComponent<FoodPlant>();
    plant->Item_prefab = food;
    plant->Itempoint = &go->transform();
    plant->SpawnRate = 4.0f;
    go->SetActive(true);
    ASSERT_EQ(go->transform().childCount(), 1u);
    Item* first = go->transform().children()[0]->gameObject().GetComponent<Item>();
    first->Picked();
    first->transform().SetParent(nullptr, false);
    Frames(239);
    EXPECT_EQ(go->transform().childCount(), 0u);
    Frames(2);
    EXPECT_EQ(go->transform().childCount(), 1u);
    first->Picked();  // no longer the plant's: nothing is scheduled
    Frames(300);
    EXPECT_EQ(go->transform().childCount(), 1u);
}

}  // namespace
