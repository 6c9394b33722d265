// How the frame cost grows with the yard: the level-7 yard with everything built (the
// same prepared save as level7_bench), headless, at 1x, 4x and 16x its workers, bots,
// items lying about and spend areas. Every copy is made from one already in the yard
// (placed beside it, a little further out for each copy), so copies cost what the
// originals do: workers and bots walk and work, items lie on the ground with their
// colliders, areas watch their trigger. The three sizes run in one benchmark, side by
// side, and report the simulation time per frame, per entity, and how the cost per entity
// at 16x compares with 1x (at most 1 when the cost grows no faster than linearly), and what
// each added entity costs from 1x to 4x and to 16x.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/platform/Engine.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/bots/Bot.h"
#include "game/items/Item.h"
#include "game/production/Agent.h"
#include "support/FrameMeasure.h"
#include "support/Level7Yard.h"

namespace {

namespace fs = std::filesystem;
using namespace level7;

struct Scaled {
    int entities = 0;
    double nsPerFrame = 0;
};

// The objects of `T` that `take` accepts.
template <class T, class Take>
void Find(sw::World& w, std::vector<const sw::GameObject*>& out, Take&& take) {
    std::vector<T*> found;
    w.FindObjectsOfType(found);
    for (T* t : found)
        if (take(*t)) out.push_back(&t->gameObject());
}

// Copies each of `originals` `copies - 1` times beside itself; how many there are now.
int Multiply(sw::World& w, const std::vector<const sw::GameObject*>& originals, int copies) {
    for (const sw::GameObject* original : originals) {
        const glm::vec3 at = original->transform().position();
        for (int c = 1; c < copies; ++c) {
            // Spread over the yard's width, alternating sides, so copies do not stand in one spot.
            const float side = (c % 2 ? 1.0f : -1.0f) * float((c + 1) / 2);
            w.Instantiate(*original, at + glm::vec3(side * 1.5f, 0.0f, float(c % 3) * 1.5f),
                          original->transform().rotation(), original->transform().parent());
        }
    }
    return int(originals.size()) * copies;
}

bool Run(benchmark::State& state, int copies, int frames, Scaled& out) {
    std::string why;
    const fs::path& save = PreparedSave(why);
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return false;
    }
    const fs::path dir = fs::temp_directory_path() / ("sleighworks-bench-scale-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::copy(save, dir, fs::copy_options::recursive);
    bool ok = false;
    {
        auto engine = std::make_unique<sw::Engine>(GameBenchOptions(dir));
        if (!engine->Init() || !engine->world().Service<sw::Content>()->LoadSceneByIndex(0)) {
            state.SkipWithError("the game did not start");
        } else {
            sw::World& w = engine->world();
            AutoPlayer player;
            int32_t owed = 0;
            auto frame = [&] {
                TopUpSleigh(owed);
                Finger(w, player);
                w.Step(kFrame);
            };
            for (int i = 0; i < 120; ++i) frame();  // the yard comes back
            const SpendArea* sleigh = SleighArea();
            // Every original is listed before any copy is made, so nothing is copied twice.
            std::vector<const sw::GameObject*> originals;
            Find<Agent>(w, originals, [](Agent& a) { return a.isActiveAndEnabled(); });
            Find<Bot>(w, originals, [](Bot& b) { return b.isActiveAndEnabled(); });
            Find<Item>(w, originals, [](Item& i) {
                // Items a worker or bot carries are copied with it.
                if (!i.isActiveAndEnabled() || !i.gameObject().CompareTag("Item")) return false;
                for (const sw::Transform* t = i.transform().parent(); t; t = t->parent())
                    if (t->gameObject().GetComponent<Agent>() || t->gameObject().GetComponent<Bot>()) return false;
                return true;
            });
            Find<SpendArea>(w, originals, [sleigh](SpendArea& a) { return &a != sleigh && a.isActiveAndEnabled(); });
            out.entities = Multiply(w, originals, copies);
            for (int i = 0; i < 120; ++i) frame();  // the copies settle
            double ns = 0;
            for (int i = 0; i < frames; ++i) {
                TopUpSleigh(owed);
                Finger(w, player);
                const auto t0 = std::chrono::steady_clock::now();
                w.Step(kFrame);
                ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
            }
            out.nsPerFrame = ns / frames;
            ok = true;
        }
    }
    ResetGameStatics();
    fs::remove_all(dir);
    return ok;
}

void BM_Level7YardScaled(benchmark::State& state) {
    const int frames = std::getenv("SW_BENCH_SMOKE") ? 30 : 3600;
    Scaled s1, s4, s16;
    for (auto _ : state) {
        if (!Run(state, 1, frames, s1) || !Run(state, 4, frames, s4) || !Run(state, 16, frames, s16)) return;
    }
    const auto perEntity = [](const Scaled& s) { return s.entities ? s.nsPerFrame / s.entities : 0.0; };
    state.counters["entities_1x"] = s1.entities;
    state.counters["entities_4x"] = s4.entities;
    state.counters["entities_16x"] = s16.entities;
    state.counters["ns_per_frame_1x"] = s1.nsPerFrame;
    state.counters["ns_per_frame_4x"] = s4.nsPerFrame;
    state.counters["ns_per_frame_16x"] = s16.nsPerFrame;
    state.counters["ns_per_entity_1x"] = perEntity(s1);
    state.counters["ns_per_entity_4x"] = perEntity(s4);
    state.counters["ns_per_entity_16x"] = perEntity(s16);
    // What each entity added beyond 1x costs: the same from 4x to 16x when the cost is linear.
    const auto marginal = [&](const Scaled& s) {
        return s.entities > s1.entities ? (s.nsPerFrame - s1.nsPerFrame) / (s.entities - s1.entities) : 0.0;
    };
    state.counters["marginal_ns_per_entity_4x"] = marginal(s4);
    state.counters["marginal_ns_per_entity_16x"] = marginal(s16);
    // The cost of an entity at 16x over its cost at 1x: above 1 means worse than linear.
    state.counters["per_entity_growth_16x"] = perEntity(s1) > 0 ? perEntity(s16) / perEntity(s1) : 0.0;
}
BENCHMARK(BM_Level7YardScaled)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
