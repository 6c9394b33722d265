// One frame of the game scene with 2,000 items lying on shelves and 200 in flight between
// two holders, one with 20 spend areas draining carriers at once, and one with 30 workers
// and 10 bots at work: nanoseconds per frame and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <optional>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/store/StableIdentifier.h"
#include "game/GameSetup.h"
#include "game/bots/Bot.h"
#include "game/items/Carrier.h"
#include "game/items/ItemSpawner.h"
#include "game/production/Agent.h"
#include "game/production/GreenHouse.h"
#include "game/spending/BuildArea.h"
#include "game/spending/BuildingTag.h"
#include "game/spending/Factory.h"
#include "game/spending/ResourcePanel.h"
#include "support/AllocCounter.h"
#include "support/MinTime.h"
#include "support/FrameMeasure.h"
#include "support/GameScene.h"

namespace {

// Keeps items flying: each arrival sends the item on to the other holder.
class Juggler : public sw::Behaviour {
    SW_TYPE(Juggler)
public:
    sw::Ref<sw::Transform> A, B;
    // Arriving at B the item is consumed (back to its pool) and a fresh one leaves A,
    // as hand-overs do in play.
    void Arrived(Item* item) {
        if (item->transform().parent() == B.Get()) {
            item->gameObject().SetActive(false);
            item = Template->Create(A.Get(), Vec3(0.0f));
            item->ActivateCol(false);
        }
        sw::Transform* next = item->transform().parent() == A.Get() ? B.Get() : A.Get();
        item->GoTo(next, Vec3(0, 1, 0), sw::Bind(this, &Juggler::Arrived));
    }
    sw::Ref<Item> Template;
    static void Describe(sw::Schema<Juggler>&) {}
};
SW_DEFINE_TYPE(Juggler)

void BM_GameFrame(benchmark::State& state) {
    std::unique_ptr<sw::Engine> engine = StartGameScene(state, "sleighworks-bench");
    if (!engine) return;
    sw::World& w = engine->world();
    std::vector<ItemSpawner*> shelves;
    w.FindObjectsOfType(shelves);
    if (shelves.empty()) {
        state.SkipWithError("the game scene has no shelf to lay items on");
        return;
    }
    // Every shelf is enlarged so that together they hold the 2,000 items with room to
    // spare, however many shelves the scene has and whatever lies on them already.
    constexpr int kLying = 2000;
    const int layers = (kLying / static_cast<int>(shelves.size())) / 100 + 2;
    for (ItemSpawner* s : shelves) {
        s->Cells = {10, 10, layers};
        s->GridSystem = std::make_unique<GridSpace>(s->StartPoint, s->Cells, s->Size);
        s->SetMaxIndex(100 * layers);
    }
    int lying = 0;
    for (size_t i = 0, full = 0; lying < kLying && full < shelves.size(); ++i) {
        ItemSpawner* s = shelves[i % shelves.size()];
        if (!s->HasSpace()) {
            ++full;
            continue;
        }
        full = 0;
        s->Spawn();
        ++lying;
    }
    if (lying < kLying) {
        state.SkipWithError("the shelves could not hold the items to lay out");
        return;
    }
    sw::GameObject* a = w.CreateObject("HolderA");
    sw::GameObject* b = w.CreateObject("HolderB");
    a->transform().SetPosition({-10, 0, 0});
    b->transform().SetPosition({10, 0, 0});
    auto* juggler = w.CreateObject("Juggler")->AddComponent<Juggler>();
    juggler->A = &a->transform();
    juggler->B = &b->transform();
    Item* tmpl = shelves[0]->TargetItem.Get();
    juggler->Template = tmpl;
    for (int i = 0; i < 200; ++i) {
        Item* it = tmpl->Create(&a->transform(), {0, 0, 0});
        it->ActivateCol(false);
        it->GoTo(&b->transform(), {0, 1, 0}, sw::Bind(juggler, &Juggler::Arrived));
    }
    // Half a minute of play before measuring: the workers have walked to their spots and
    // every bar, queue, pool and flight has been used once.
    for (int i = 0; i < 1800; ++i) w.Step(1.0f / 60.0f);

    // The render phase's share of the frame (what drawing costs of the whole), how often
    // the mesh draws were laid out again rather than patched where they moved, and how
    // many were sorted.
    double renderSeconds = 0, laidOut = 0, sorted = 0;
    const sw::Renderer* renderer = w.Service<sw::Renderer>();
    MeasureFrames(state, [&] {
        w.Step(1.0f / 60.0f);
        renderSeconds += w.lastRenderSeconds();
        if (renderer && renderer->MeshWork().rebuilt) ++laidOut;
        if (renderer) sorted += renderer->MeshWork().sorted;
    });
    if (state.iterations() > 0) {
        const double frames = static_cast<double>(state.iterations());
        state.counters["render_ns_per_frame"] = renderSeconds * 1e9 / frames;
        state.counters["frames_laying_out_draws"] = laidOut / frames;  // the rest patch what moved
        state.counters["draws_sorted_per_frame"] = sorted / frames;
    }
    state.counters["items_lying"] = lying;
    state.counters["routines"] = static_cast<double>(w.routines().ActiveCount());
    ResetGameStatics();
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

// Keeps every area draining: a drain that has handed over what its carrier held is
// restarted with the carrier's pile topped up, as a player coming back would.
class Feeder : public sw::Behaviour {
    SW_TYPE(Feeder)
public:
    std::vector<sw::Ref<BuildArea>> areas;
    std::vector<sw::Ref<Carrier>> carriers;
    sw::Ref<Item> Template;
    void Update() override {
        for (size_t i = 0; i < areas.size(); ++i) {
            BuildArea* a = areas[i].Get();
            Carrier* c = carriers[i].Get();
            if (!a || !c || a->CurrentDeplition) continue;
            while (c->ItemCount(ItemType::Gift1) < 12) c->ItemArrive(Template->Create(c->StorePoint.Get(), Vec3(0.0f)));
            c->TouchCallback.Invoke(false);
        }
    }
    static void Describe(sw::Schema<Feeder>&) {}
};
SW_DEFINE_TYPE(Feeder)

void BM_GameFrameSpendAreas(benchmark::State& state) {
    std::unique_ptr<sw::Engine> engine = StartGameScene(state, "sleighworks-bench-areas");
    if (!engine) return;
    sw::World& w = engine->world();
    auto* content = w.Service<sw::Content>();
    const sw::GameObject* areaTemplate = content->Template("templates/spending/build_area.json");
    const sw::GameObject* giftTemplate = content->Template("templates/items/Gift1.json");
    if (!areaTemplate || !giftTemplate) {
        state.SkipWithError("the content has no area or no gift template");
        return;
    }
    constexpr int kAreas = 20;
    sw::GameObject* yard = w.CreateObject("Yard");
    yard->SetActive(false);  // areas take their identifiers and targets before they come up
    auto* feeder = w.CreateObject("Feeder")->AddComponent<Feeder>();
    feeder->Template = giftTemplate->GetComponent<Item>();
    auto* building = w.CreateObject("Building")->AddComponent<Factory>();
    for (int i = 0; i < kAreas; ++i) {
        const glm::vec3 at(-12.0f + 6.0f * float(i % 5), 0.0f, -20.0f + 8.0f * float(i / 5));
        sw::GameObject* go = w.Instantiate(*areaTemplate, &yard->transform());
        go->transform().SetPosition(at);
        char id[40];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i + 1);
        auto* stable = go->GetComponent<sw::StableIdentifier>();
        auto* area = go->GetComponent<BuildArea>();
        const std::optional<sw::StableId> parsed = sw::StableId::Parse(id);
        if (!stable || !area || !parsed) {
            state.SkipWithError("the area template has no identifier or no build area");
            return;
        }
        stable->Value = *parsed;
        area->UnlockTarget = building;
        area->RequiredItems = {{ItemType::Gift1, 1000000}};
        area->DepleteRate = 0.05f;
        sw::GameObject* c = w.CreateObject("Carrier " + std::to_string(i));
        c->SetTag("Carrier");
        c->transform().SetPosition(at);
        sw::GameObject* pile = w.CreateObject("Pile", &c->transform());
        auto* carrier = c->AddComponent<Carrier>();
        carrier->StorePoint = &pile->transform();
        feeder->areas.emplace_back(area);
        feeder->carriers.emplace_back(carrier);
    }
    yard->SetActive(true);
    w.Step(1.0f / 60.0f);  // the carriers' first frame makes their stacks
    for (size_t i = 0; i < feeder->areas.size(); ++i) {
        auto* col = feeder->carriers[i]->gameObject().AddComponent<sw::SphereCollider>();
        col->isTrigger = true;
        feeder->areas[i]->OnTriggerEnter(*col);
    }
    // The second run hides the panels: what the drains cost without their floating UI.
    const bool panels = state.range(0) != 0;
    if (!panels)
        for (const auto& a : feeder->areas) a->resourcePanel->gameObject().SetActive(false);
    for (int i = 0; i < 1800; ++i) w.Step(1.0f / 60.0f);  // settle, as above

    MeasureFrames(state, [&w] { w.Step(1.0f / 60.0f); });
    int flying = 0;
    for (const auto& a : feeder->areas) flying += a->InFlight(ItemType::Gift1);
    state.counters["areas_draining"] = kAreas;
    state.counters["panels_shown"] = panels ? kAreas : 0;
    state.counters["items_in_flight"] = flying;
    ResetGameStatics();
}
BENCHMARK(BM_GameFrameSpendAreas)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);


// The shipped yard with 30 workers hammering (and tiring, and being fed) and 10 bots
// shuttling between the greenhouse and the hungry queue: nanoseconds per frame, the 99th
// percentile, and heap allocations per frame, all with triggers and navigation running.
void BM_GameFrameWorkersAndBots(benchmark::State& state) {
    std::unique_ptr<sw::Engine> engine = StartGameScene(state, "sleighworks-bench-workers");
    if (!engine) return;
    sw::World& w = engine->world();
    sw::Content* content = w.Service<sw::Content>();
    for (int i = 0; i < 3; ++i) w.Step(1.0f / 60.0f);
    auto* greenHouse = static_cast<GreenHouse*>(BuildingTag::GetFactory(BuildingType::GreenHouse));
    greenHouse->JustUnlocked();
    greenHouse->SetLevel(1);
    greenHouse->SetLevel(2);
    const sw::GameObject* workerTemplate = content->Template("templates/production/worker.json");
    const sw::GameObject* botTemplate = content->Template("templates/production/bot.json");
    if (!workerTemplate || !botTemplate) {
        state.SkipWithError("the content has no worker or no bot template");
        return;
    }
    // Thirty workers put to work at their places, as built power sources restore theirs.
    sw::GameObject* crew = w.CreateObject("BenchCrew");
    for (int i = 0; i < 30; ++i) {
        const Vec3 at(-12.0f + 3.0f * static_cast<float>(i % 9), 0, -22.0f + 3.5f * static_cast<float>(i / 9));
        workerTemplate->GetComponent<Agent>()->Create(&crew->transform(), at, Quat(1, 0, 0, 0))->SetWorkMode();
    }
    for (int i = 0; i < 10; ++i) botTemplate->GetComponent<Bot>()->Create({-8.0f + 2.0f * static_cast<float>(i), 0, -24});
    // This crowd is three times the shipped yard's, and at times more food is out than the
    // yard's pool holds: grow the pool to this crowd's need first, as content authoring a
    // level this busy would.
    if (const sw::GameObject* food = content->Template("templates/items/Food.json")) {
        std::vector<Item*> taken;
        for (int i = 0; i < 32; ++i) taken.push_back(food->GetComponent<Item>()->Create(&crew->transform(), Vec3(0.0f)));
        for (Item* item : taken) item->gameObject().SetActive(false);
    }
    for (int i = 0; i < 240; ++i) w.Step(1.0f / 60.0f);  // everyone out and at work
    // Spread the workers' energy so that some go hungry and get fed in every stretch.
    std::vector<Agent*> agents;
    w.FindObjectsOfType(agents);
    for (size_t i = 0; i < agents.size(); ++i)
        agents[i]->CurrentEnergy = 28.0f + 0.5f * static_cast<float>(i % 20);
    for (int i = 0; i < 18000; ++i) w.Step(1.0f / 60.0f);  // five minutes of play: queues, routines, pools warm

    MeasureFrames(state, [&w] { w.Step(1.0f / 60.0f); });
    std::vector<Bot*> bots;
    w.FindObjectsOfType(bots);
    state.counters["workers"] = static_cast<double>(agents.size());
    state.counters["bots"] = static_cast<double>(bots.size());
    state.counters["hungry_queued"] = Agent::HungryAgents ? static_cast<double>(Agent::HungryAgents->size()) : 0.0;
    ResetGameStatics();
}
BENCHMARK(BM_GameFrameWorkersAndBots)->Unit(benchmark::kMicrosecond)->MinTime(BenchMinTime(3.0));

}  // namespace

BENCHMARK_MAIN();
