// Bots and their tasks, the greenhouse and the fed factory, in small worlds built in
// code.
#include "GameFixture.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavComponents.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/Collider.h"
#include "engine/render/WorldText.h"
#include "game/bots/AITask_GatherFood.h"
#include "game/bots/AITask_GiveFood.h"
#include "game/bots/Bot.h"
#include "game/items/ItemTypeData.h"
#include "game/core/LevelLoad.h"
#include "game/production/Agent.h"
#include "game/production/Factory_gift2.h"
#include "game/production/GreenHouse.h"
#include "game/spending/BuildingTag.h"

// A task that finishes when told to, counting its starts.
class ProbeTask : public AITask {
    SW_TYPE(ProbeTask)
public:
    int starts = 0;
    // Does nothing, as does UpdateTask, so the probe never ends by itself: the bot stays on it
    // until a test calls FinishTask.
    void InitiateTask(Bot*) override {}
    void StartTask() override { ++starts; }
    void UpdateTask() override {}
    static void Describe(sw::Schema<ProbeTask>& s) { s.Base<AITask>(); }
};
SW_DEFINE_TYPE(ProbeTask)

namespace {

// Base fixture: a walkable floor, a food template and a three-level greenhouse that stays inactive
// until a test calls JustUnlocked or Unlock(true). Bots do not start their tasks before that.
class Bots : public GameFixture {
protected:
    Item* food = nullptr;
    GreenHouse* greenHouse = nullptr;

    void SetUp() override {
        GameFixture::SetUp();
        sw::InstallNav(*world);
        sw::GameObject* ground = world->CreateObject("Ground");
        // A box 1 high centred at y = -0.5 has its top at y = 0, the height at which the tests
        // place bots.
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<sw::NavWalkable>()->size = {60, 1, 60};
        world->CreateObject("Nav")->AddComponent<sw::NavMeshBuilder>();

        food = MakeItemTemplate("Food", ItemType::Food, 0.1f);
        food->gameObject().AddComponent<sw::BoxCollider>()->isTrigger = true;

        // Everything under Site is wired between this call and FinishBuild, so the plant lists,
        // item points and the tag's factory are already set when the tree is finished.
        sw::GameObject* site = world->BeginBuildObject("Site", nullptr, false);
        site->transform().SetPosition({10, 0, 5});
        sw::GameObject* gh = world->BeginBuildObject("GreenHouse", &site->transform(), false);
        gh->SetActive(false);
        greenHouse = gh->AddComponent<GreenHouse>();
        greenHouse->Plants.resize(3);
        // Both points are offsets from the greenhouse's position, not world positions. The
        // greenhouse stands at (10, 0, 5), so the entrance is at (10, 0, 2).
        greenHouse->_EntrancePoint = {0, 0, -3};
        greenHouse->_ExitPoint = {0, 0, 3};
        for (int level = 0; level < 3; ++level) {
            sw::GameObject* p = world->BeginBuildObject("Plant", &gh->transform(), false);
            // The plants stand in a row along local z: level 0 at -2, level 1 at 0, level 2 at 2.
            p->transform().SetLocalPosition({-1.0f, 0, -2.0f + 2.0f * static_cast<float>(level)});
            p->SetActive(false);
            auto* plant = p->AddComponent<FoodPlant>();
            plant->Item_prefab = food;
            // The plant is its own item point, so its items become its children. PlantItems relies
            // on this when it counts.
            plant->Itempoint = &p->transform();
            greenHouse->Plants[static_cast<size_t>(level)].Items.emplace_back(plant);
        }
        auto* tag = site->AddComponent<BuildingTag>();
        tag->Type = BuildingType::GreenHouse;
        tag->factory = greenHouse;
        world->FinishBuild(*site);
    }
    // Store point and tasks are filled in after the component is added, so run at least one frame
    // before expecting a task to start. Tasks run in the order of the vector.
    Bot* MakeBot(Vec3 at, std::vector<AITask*> tasks) {
        sw::GameObject* go = world->CreateObject("Bot");
        go->transform().SetPosition(at);
        sw::GameObject* store = world->CreateObject("Store", &go->transform());
        auto* nav = go->AddComponent<sw::NavAgent>();
        nav->speed = 8.0f;
        // The bot halts up to half a unit short of its destination, so checks on where it arrived
        // need a tolerance larger than this.
        nav->stoppingDistance = 0.5f;
        auto* bot = go->AddComponent<Bot>();
        bot->StorePoint = &store->transform();
        for (AITask* t : tasks) bot->Tasks.emplace_back(t);
        return bot;
    }
    template <class T>
    T* Task(const char* name) {
        return world->CreateObject(name)->AddComponent<T>();
    }
    // Created with no parent; a test can tell unclaimed food by its parent still being null.
    Item* LooseFood(Vec3 at) { return food->Create(nullptr, at); }
    // Counts the items under all plants that are active in the hierarchy. Items under a plant that
    // is switched off, or under an inactive greenhouse, do not count.
    int PlantItems() const {
        int n = 0;
        for (const PlantList& l : greenHouse->Plants)
            for (const auto& p : l.Items)
                for (sw::Transform* t : p->transform().children()) n += t->gameObject().activeInHierarchy();
        return n;
    }
};

TEST_F(Bots, ABotClaimsThreeFoodAtMostStackedAndRaisesOnFillOnce) {
    Bot* bot = MakeBot({0, 0, 0}, {Task<ProbeTask>("Probe")});
    greenHouse->JustUnlocked();
    Frames(1);
    int fills = 0;
    bot->OnFill += sw::Delegate<>::Lambda([&] { ++fills; });
    Item* gift = LooseFood({});
    // Only the type differs from the food template, so the type alone must make the bot ignore it.
    gift->Type = ItemType::Gift1;
    bot->OnTriggerEnter(*gift->Col);
    EXPECT_EQ(bot->CurrentItemIndex, 0) << "not food: ignored";
    std::vector<Item*> items;
    // All four triggers come before any frame runs, so the bot has to count a claim at the trigger
    // itself. Counting on arrival would let the fourth item in.
    for (int i = 0; i < 4; ++i) {
        items.push_back(LooseFood({}));
        bot->OnTriggerEnter(*items.back()->Col);
    }
    EXPECT_EQ(bot->CurrentItemIndex, 3);
    EXPECT_EQ(fills, 1);
    Frames(10);
    // Claimed items are counted in the store only after some frames, unlike CurrentItemIndex,
    // which was already 3 above.
    ASSERT_EQ(bot->ItemCount(ItemType::Food), 3);
    // Items stack 1.5 apart: local heights 0, 1.5 and 3.
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(items[i]->transform().localPosition().y, 1.5f * i);
    EXPECT_EQ(items[3]->transform().parent(), nullptr) << "the fourth stays where it lay";
    bot->GiveItem(ItemType::Food, 2);
    EXPECT_EQ(bot->CurrentItemIndex, 1);
    EXPECT_TRUE(bot->HasStoreSpace());
}

TEST_F(Bots, TheRunnerWaitsForTheGreenHouseThenCyclesItsTasks) {
    auto* a = Task<ProbeTask>("A");
    auto* b = Task<ProbeTask>("B");
    Bot* bot = MakeBot({0, 0, 0}, {a, b});
    Frames(2);
    EXPECT_EQ(a->starts, 0) << "idle until the greenhouse works";
    greenHouse->JustUnlocked();
    // No frame runs after JustUnlocked, so the waiting bot must be started by the call itself and
    // not by polling.
    EXPECT_EQ(a->starts, 1);
    std::vector<int> order;
    for (int i = 0; i < 4; ++i) {
        static_cast<AITask*>(bot->CurrentTask.Get())->FinishTask();
        order.push_back(bot->CurrentTaskIndexs);
    }
    // The bot begins at index 0; four finishes take it to 1, back to 0, to 1 and to 0, so the
    // index wraps at the end of the list.
    EXPECT_EQ(order, (std::vector<int>{1, 0, 1, 0}));
    // An upgrade raises OnActive again: the running task is not started a second time.
    const int startsBefore = a->starts + b->starts;
    greenHouse->JustUnlocked();
    EXPECT_EQ(a->starts + b->starts, startsBefore);
    EXPECT_EQ(bot->CurrentTaskIndexs, 0);

    // A bot made while the greenhouse works starts at its first frame.
    auto* c = Task<ProbeTask>("C");
    MakeBot({0, 0, 0}, {c});
    Frames(1);
    EXPECT_EQ(c->starts, 1);
}

TEST_F(Bots, TheGreenHouseSwitchesOnOneMorePlantSetPerLevelAndOffsetsAlongWorldAxes) {
    // Turns the parent site by one radian. The entrance must stay at (10, 0, 5) + (0, 0, -3); an
    // offset that followed the rotation would land elsewhere.
    greenHouse->transform().parent()->SetRotation(glm::angleAxis(1.0f, Vec3(0, 1, 0)));
    EXPECT_EQ(greenHouse->EntrancePoint(), Vec3(10, 0, 2));
    greenHouse->Unlock(false);
    EXPECT_FALSE(greenHouse->gameObject().activeSelf());
    greenHouse->JustUnlocked();
    EXPECT_EQ(PlantItems(), 1);
    greenHouse->SetLevel(1);
    greenHouse->SetLevel(2);
    // Levels add up: each plant set holds one plant, and the sets of levels 0 and 1 stay on when
    // level 2 is reached.
    EXPECT_EQ(PlantItems(), 3);
    greenHouse->Unlock(true);  // already up: nothing changes
    EXPECT_EQ(PlantItems(), 3);
    // Three plant sets make 0 to 2 the valid levels; the first one past the end throws.
    EXPECT_THROW(greenHouse->SetLevel(3), sw::GameError);
}

TEST_F(Bots, GatheringShuttlesThroughTheGreenHouseUntilFull) {
    greenHouse->JustUnlocked();
    auto* gather = Task<AITask_GatherFood>("Gather");
    auto* probe = Task<ProbeTask>("Next");
    Bot* bot = MakeBot({0, 0, 0}, {gather, probe});
    Frames(1);
    EXPECT_EQ(bot->Agent()->destination(), greenHouse->EntrancePoint());
    std::vector<bool> heading;
    // Records each flip of HasEntered and stops after three. The frame limit turns a bot that gets
    // stuck into a failed comparison, not an endless loop.
    for (int i = 0; i < 600 && heading.size() < 3; ++i) {
        const bool before = gather->HasEntered;
        Frames(1);
        if (gather->HasEntered != before) heading.push_back(gather->HasEntered);
    }
    EXPECT_EQ(heading, (std::vector<bool>{true, false, true}));
    // The third item fills the bot, and the gather task ends through OnFill without waiting for a
    // frame.
    for (int i = 0; i < 3; ++i) bot->OnTriggerEnter(*LooseFood({})->Col);
    EXPECT_EQ(probe->starts, 1) << "full: the next task runs";
    // A finished task must leave OnFill. If it stayed, a later fill would call FinishTask on it
    // while another task is running.
    EXPECT_FALSE(bot->OnFill.Contains(sw::Bind(static_cast<AITask*>(gather), &AITask::FinishTask)));

    // Started full, it finishes at once and sets no destination.
    bot->Agent()->ResetPath();
    const Vec3 before = bot->Agent()->destination();
    // Wraps back to the gather task. The bot still holds three food, so that task finishes inside
    // this same call and the probe starts a second time.
    probe->FinishTask();
    EXPECT_EQ(probe->starts, 2);
    EXPECT_EQ(bot->Agent()->destination(), before);
}

class Feeding : public Bots {
protected:
    Agent* worker = nullptr;
    // Returns a worker already queued as hungry. It runs two frames to get there, so bots that
    // exist by then advance too and may already have taken the worker.
    Agent* MakeHungryWorker(Vec3 at) {
        sw::GameObject* w = world->CreateObject("Worker");
        w->transform().SetPosition(at);
        sw::GameObject* b = world->CreateObject("Bar", &w->transform());
        auto* bar = b->AddComponent<ProgressBar>();
        bar->Bar = b->AddComponent<sw::UiImage>();
        bar->BarMaxEnergy = 5;
        auto* a = w->AddComponent<Agent>();
        a->EnergyBar = bar;
        a->MaxEnergy = 10;
        a->ItemEnergy = 3;
        a->FetchRate = 0.1f;
        a->ObjectInitiated();
        a->SetWorkMode();
        // Set last, just above 5 out of 10, so that the two frames below are enough to make the
        // worker hungry.
        a->CurrentEnergy = 5.01f;
        Frames(2);
        return a;
    }
};

TEST_F(Feeding, EachHungryWorkerIsServedByOneBotInQueueOrder) {
    greenHouse->JustUnlocked();
    auto* give1 = Task<AITask_GiveFood>("Give1");
    auto* give2 = Task<AITask_GiveFood>("Give2");
    MakeBot({0, 0, 0}, {give1});
    MakeBot({0, 0, 2}, {give2});
    // Starts both tasks while nobody is hungry, so the bots wait in the order they were made.
    Frames(1);
    EXPECT_EQ(give1->TargetAgent.Get(), nullptr);
    Agent* first = MakeHungryWorker({-10, 0, 15});
    EXPECT_EQ(give1->TargetAgent.Get(), first) << "the first waiting bot takes it";
    EXPECT_EQ(give2->TargetAgent.Get(), nullptr) << "the other keeps waiting";
    Agent* second = MakeHungryWorker({10, 0, 15});
    EXPECT_EQ(give2->TargetAgent.Get(), second);
    // A worker leaves the hungry queue when a bot takes it, not when it is fed. This keeps two
    // bots from serving the same worker.
    EXPECT_FALSE(Agent::HasHungryAgent());
    // The bot is sent to a spot 10 lower in z than the worker: 15 - 10 = 5.
    EXPECT_EQ(give1->NavAgent->destination(), Vec3(-10, 0, 5));
}

TEST_F(Feeding, ABotWalksToItsWorkerHandsOverAndGoesOn) {
    greenHouse->JustUnlocked();
    Agent* a = MakeHungryWorker({-10, 0, 15});
    Agent* b = MakeHungryWorker({10, 0, 15});
    auto* give = Task<AITask_GiveFood>("Give");
    auto* next = Task<ProbeTask>("Next");
    Bot* bot = MakeBot({0, 0, 0}, {give, next});
    Frames(1);
    EXPECT_EQ(give->TargetAgent.Get(), a) << "the worker that became hungry first";
    for (int i = 0; i < 3; ++i) bot->OnTriggerEnter(*LooseFood({})->Col);
    // Gives the claimed food time to reach the store before the walk is followed.
    Frames(10);
    for (int i = 0; i < 600 && next->starts == 0; ++i) Frames(1);
    ASSERT_EQ(next->starts, 1);
    EXPECT_LT(glm::distance(bot->transform().position(), Vec3(-10, 0, 5)), 1.0f);
    EXPECT_TRUE(bot->Agent()->isStopped());
    EXPECT_EQ(bot->ItemCount(ItemType::Food), 0);
    EXPECT_TRUE(Agent::HasHungryAgent()) << "the second stays queued for the next run";
    // This call also takes b off the queue. Were b still there, the bot would get it below instead
    // of waiting for c.
    EXPECT_EQ(Agent::GetHungryAgent(), b);

    // A worker that disappears while the bot walks to it does not stall the bot.
    next->FinishTask();  // giving again: waits for a hungry worker
    Agent* c = MakeHungryWorker({0, 0, 20});
    EXPECT_EQ(give->TargetAgent.Get(), c);
    // The worker vanishes while it is the bot's target. The give task must notice and finish,
    // which the second start of the next task shows.
    world->Destroy(&c->gameObject());
    Frames(2);
    EXPECT_EQ(next->starts, 2);
}

// The fed factory with its container, in code.
class Fed : public Bots {
protected:
    Factory_gift2* factory = nullptr;
    FactoryContainer* container = nullptr;
    ItemSpawner* spawner = nullptr;
    Carrier* player = nullptr;
    sw::SphereCollider* playerCol = nullptr;

    void SetUp() override {
        Bots::SetUp();
        sw::GameObject* c = world->BeginBuildObject("Container", nullptr, false);
        // The identifier's text is the first part of the save key; the container's count is stored
        // under it with "_Container" appended.
        c->AddComponent<sw::StableIdentifier>()->Value = *sw::StableId::Parse("0a1b2c3d-0000-4000-8000-0000000c0c0c");
        container = c->AddComponent<FactoryContainer>();
        container->Type = ItemType::Food;
        container->DepleteRate = 0.2f;
        container->CellsCount = {3, 3, 3};
        container->TargetGUID = c->GetComponent<sw::StableIdentifier>();
        container->Num_txt = c->AddComponent<sw::WorldText>();
        world->FinishBuild(*c);

        sw::GameObject* f = world->BeginBuildObject("Factory", nullptr, false);
        // Inactive until a test unlocks it, so filling the container can be tested with no
        // production drawing from it.
        f->SetActive(false);
        factory = f->AddComponent<Factory_gift2>();
        sw::GameObject* grid = world->BeginBuildObject("Grid", &f->transform(), false);
        grid->AddComponent<sw::StableIdentifier>()->Value = *sw::StableId::Parse("0a1b2c3d-0000-4000-8000-0000000d0d0d");
        spawner = grid->AddComponent<ItemSpawner>();
        spawner->TargetItem = food;
        // The grid has four cells, but how many are usable depends on the level: StorageMax gives
        // 2 at level 0.
        spawner->Cells = {4, 1, 1};
        factory->Spawner = spawner;
        factory->Container = container;
        // These three lists are indexed by level. At level 0 the factory makes one product per
        // second.
        factory->SpawnRates = {1.0f, 0.5f};
        factory->ContainerMax = {5, 8};
        factory->StorageMax = {2, 4};
        world->FinishBuild(*f);

        sw::GameObject* p = world->CreateObject("Player");
        p->SetTag("Carrier");
        sw::GameObject* pile = world->CreateObject("Pile", &p->transform());
        player = p->AddComponent<Carrier>();
        player->StorePoint = &pile->transform();
        playerCol = p->AddComponent<sw::SphereCollider>();
        Frames(1);
    }
    // Hands the player n food and runs ten frames so that they are in its store before the test
    // goes on.
    void Give(int n) {
        for (int i = 0; i < n; ++i) player->GetItem(food->Create(nullptr, {}));
        Frames(10);
    }
    std::string Label() const { return container->Num_txt->text; }
};

TEST_F(Fed, AStandingCarrierFillsTheContainerOnePerRateUpToItsCapacity) {
    Give(6);
    // The trigger is called by hand with the player's collider, so no physical overlap is needed.
    container->OnTriggerEnter(*playerCol);
    // False means no touch, so the carrier stands still and the transfer may begin; true stops it,
    // as used further down.
    player->TouchCallback.Invoke(false);
    std::vector<double> times;
    int held = 6;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        if (player->ItemCount(ItemType::Food) != held) {
            held = player->ItemCount(ItemType::Food);
            times.push_back(world->clock().time);
        }
    }
    ASSERT_EQ(times.size(), 5u);
    // DepleteRate is the least time between two items, so each gap must exceed 0.2 seconds.
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i] - times[i - 1], 0.2);
    EXPECT_EQ(Label(), "5/5");
    EXPECT_EQ(player->ItemCount(ItemType::Food), 1);

    // A touch stops the transfer; leaving the trigger unhooks the container.
    container->SetMaxAmount(8);
    EXPECT_EQ(Label(), "5/8");
    // The carrier still holds one food and the container now has room for three, so only the touch
    // can keep the count at 5.
    player->TouchCallback.Invoke(true);
    Frames(30);
    EXPECT_EQ(container->Count(), 5);
    container->OnTriggerExit(*playerCol);
    EXPECT_TRUE(player->TouchCallback.IsEmpty());
}

TEST_F(Fed, TheFactoryTurnsContainerItemsIntoProductsUntilItsGridIsFull) {
    Give(4);
    container->OnTriggerEnter(*playerCol);
    player->TouchCallback.Invoke(false);
    Frames(90);
    ASSERT_EQ(container->Count(), 4);
    factory->Unlock(true);
    EXPECT_EQ(spawner->SpaceCount(), 2) << "level 0 offers two cells";
    Frames(55);
    EXPECT_EQ(container->Count(), 4) << "nothing before the interval";
    // Together with the 55 frames before, this passes the one-second interval once, so one item is
    // used up.
    Frames(10);
    EXPECT_EQ(container->Count(), 3);
    factory->Droped();  // the drop animation's event releases the product
    Frames(70);
    factory->Droped();
    Frames(70);
    // Two of the four items became products and both usable cells are now taken.
    EXPECT_EQ(container->Count(), 2);
    EXPECT_FALSE(spawner->HasSpace());
    Frames(180);
    EXPECT_EQ(container->Count(), 2) << "a full grid stops production";
    // Picking a product frees its cell; production resumes in that frame's step.
    Item* product = spawner->transform().children()[0]->gameObject().GetComponent<Item>();
    product->Picked();
    // Two frames are far less than the interval, so the factory must not wait a whole new one once
    // a cell is free.
    Frames(2);
    EXPECT_EQ(container->Count(), 1);

    // The count is saved for the level and restored into cells 0 to n-1.
    LevelLoad::OnSaveData.Invoke();
    EXPECT_EQ(store().GetInt("0a1b2c3d-0000-4000-8000-0000000c0c0c_Container"), 1);
}

TEST_F(Fed, SavedCountsRestoreInFullAndDamagedOnesAreBounded) {
    // A local that dies when the test body ends, earlier than the fixture's world would, while the
    // containers built below still refer to it.
    auto data = std::make_unique<ItemTypeData>();
    data->RawData.push_back({ItemType::Food, food, {}});
    struct Case {
        const char* id;
        int32_t saved, restored;
    };
    // The first count shows that a restore is not cut to the capacity; the second that a huge
    // value stops at kMaxRestored and does not create millions of objects.
    const Case cases[] = {{"0a1b2c3d-0000-4000-8000-0000000e0e01", 7, 7},  // above capacity, kept as read
                          {"0a1b2c3d-0000-4000-8000-0000000e0e02", 5000000, FactoryContainer::kMaxRestored}};
    for (const Case& k : cases) {
        // The count must be in the store before the container is built and runs its first frame,
        // because that is when it is read.
        store().SetInt(std::string(k.id) + "_Container", k.saved);
        sw::GameObject* c = world->BeginBuildObject("Restored", nullptr, false);
        c->AddComponent<sw::StableIdentifier>()->Value = *sw::StableId::Parse(k.id);
        auto* r = c->AddComponent<FactoryContainer>();
        r->Type = ItemType::Food;
        r->TargetGUID = c->GetComponent<sw::StableIdentifier>();
        r->TypeData = data.get();
        world->FinishBuild(*c);
        Frames(1);
        EXPECT_EQ(r->Count(), k.restored) << k.saved;
        // Restored items fill the cells from 0 upwards, so the first one lies exactly at the
        // position of cell 0.
        EXPECT_EQ(r->ContainedItems.front()->transform().localPosition(), r->Space->GetPos(0));
    }
    world.reset();  // before the catalogue goes
}

}  // namespace
