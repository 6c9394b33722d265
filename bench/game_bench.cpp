// One frame of the game scene with 2,000 items lying on shelves and 200 in flight between
// two holders: nanoseconds per frame and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "game/GameSetup.h"
#include "game/items/ItemSpawner.h"
#include "support/AllocCounter.h"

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
    sw::RegisterEngineTypes();
    RegisterGameTypes();
    ResetGameStatics();
    sw::EngineOptions o;
    o.headless = true;
    o.dataDir = (std::filesystem::temp_directory_path() / "sleighworks-bench").string();
    std::filesystem::remove_all(o.dataDir);
    o.contentDir = std::string(SW_BENCH_SOURCE_DIR) + "/content";
    sw::Engine engine(o);
    if (!engine.Init() || !engine.world().Service<sw::Content>()->LoadSceneByIndex(1)) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    sw::World& w = engine.world();
    std::vector<ItemSpawner*> shelves;
    w.FindObjectsOfType(shelves);
    int lying = 0;
    for (ItemSpawner* s : shelves) {
        s->Cells = {10, 10, 10};
        s->GridSystem = std::make_unique<GridSpace>(s->StartPoint, s->Cells, s->Size);
        s->SetMaxIndex(1000);
    }
    for (size_t i = 0; lying < 2000; ++i) {
        ItemSpawner* s = shelves[i % shelves.size()];
        if (!s->HasSpace()) continue;
        s->Spawn();
        ++lying;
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
    for (int i = 0; i < 120; ++i) w.Step(1.0f / 60.0f);  // settle: pools, lists and flights warm

    long long allocs = 0;
    double ns = 0;
    int64_t frames = 0;
    const bool trap = std::getenv("SW_ALLOC_TRAP") != nullptr;
    for (auto _ : state) {
        if (trap && frames == 10) ArmAllocTrap(true);
        const long long before = AllocCount();
        const auto t0 = std::chrono::steady_clock::now();
        w.Step(1.0f / 60.0f);
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        allocs += AllocCount() - before;
        ++frames;
    }
    state.counters["ns_per_frame"] = ns / static_cast<double>(frames);
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    state.counters["items_lying"] = lying;
    state.counters["routines"] = static_cast<double>(w.routines().ActiveCount());
    ResetGameStatics();
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
