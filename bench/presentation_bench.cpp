// One frame of the yard with the presentation busy: 20 pooled particle effects playing
// and replayed as they finish, 10 splashes in flight and relaunched as they land, and the
// carried-items strip told a new count every frame. Nanoseconds and heap allocations per
// frame; a second run leaves the splashes' launch trace out of the count by keeping the
// same splashes in flight without relaunching them.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/GameSetup.h"
#include "game/items/PlayerController.h"
#include "game/presentation/ParticlePool.h"
#include "game/presentation/SplashManager.h"
#include "game/presentation/SplashSolo.h"
#include "support/AllocCounter.h"
#include "support/FrameMeasure.h"
#include "support/GameScene.h"

namespace {

constexpr int kEffects = 20;
constexpr int kSplashes = 10;

void Run(benchmark::State& state, bool relaunch) {
    std::unique_ptr<sw::Engine> engine = StartGameScene(state, "sleighworks-bench-presentation");
    if (!engine) return;
    sw::World& w = engine->world();
    const auto* puff = w.Service<sw::Content>()->Template("templates/effects/puff.json")->GetComponent<ParticlePool>();
    SplashManager* splashes = w.FindObjectOfType<SplashManager>();
    if (!puff || !splashes) {
        state.SkipWithError("the effect template or the splash manager is missing");
        return;
    }
    std::vector<ParticlePool*> effects;
    effects.reserve(kEffects);
    for (int i = 0; i < kEffects; ++i)
        effects.push_back(puff->Play(Vec3(float(i % 5) * 2.0f, 0.5f, float(i / 5) * 2.0f), 1.0f, false));
    std::vector<SplashSolo*> flying;
    flying.reserve(kSplashes);
    int frame = 0;
    auto step = [&] {
        // Effects finish in turn and are played again at once, so 20 are always alive.
        ParticlePool*& e = effects[size_t(frame % kEffects)];
        if (frame % 3 == 0) {
            e->Finish();
            e = puff->Play(e->transform().localPosition(), 1.0f, false);
        }
        // Splashes: relaunched as they land, or kept flying by moving their start time on.
        if (relaunch) {
            int inFlight = 0;
            for (size_t i = 0; i < splashes->transform().childCount(); ++i)
                inFlight += splashes->transform().GetChild(i)->gameObject().activeSelf() &&
                            splashes->transform().GetChild(i)->gameObject().GetComponent<SplashSolo>();
            for (; inFlight < kSplashes; ++inFlight) splashes->CreatSplash({-4, 1, -6}, {4, 1, 4});
        } else {
            for (SplashSolo* s : flying) s->time_start = float(w.clock().time) - s->time_duration * 0.5f;
        }
        // The strip is told a new count every frame, for every kind in turn.
        PlayerController::OnInventoryItemUpdate.Invoke(static_cast<ItemType>(frame % 4), frame % 37);
        w.Step(1.0f / 60.0f);
        ++frame;
    };
    for (int i = 0; i < kSplashes; ++i) splashes->CreatSplash({-4, 1, -6}, {4, 1, 4});
    for (size_t i = 0; i < splashes->transform().childCount(); ++i)
        if (auto* s = splashes->transform().GetChild(i)->gameObject().GetComponent<SplashSolo>()) flying.push_back(s);
    for (int i = 0; i < 240; ++i) step();  // warm: pools, tabs, particle storage, log buffer

    MeasureFrames(state, step);
    int particles = 0;
    for (ParticlePool* e : effects) particles += e->Particle->particleCount();
    state.counters["effects"] = kEffects;
    state.counters["particles_alive"] = particles;
    state.counters["splashes"] = kSplashes;
    state.counters["draw_calls"] = engine->world().Service<sw::Renderer>()->Stats().draw_calls;
    ResetGameStatics();
}

void BM_PresentationFrame(benchmark::State& state) { Run(state, true); }
void BM_PresentationFrameSteadyFlight(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_PresentationFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentationFrameSteadyFlight)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
