// The showroom scene at 1080x1920 on the offscreen GL driver (llvmpipe), with 1,000 more
// models and a 2,000-particle snowfall added: the cost of one whole world frame (its
// simulation, the render system's submissions and the GPU work) through the real engine.
// The same frame headless, on the null renderer, is the baseline.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/content/Content.h"
#include "engine/platform/Engine.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "support/FrameMeasure.h"
#include "support/MinTime.h"

namespace {

using namespace sw;

constexpr int kModels = 1000;
constexpr int kParticles = 2000;

// A crowd of crates around the yard (one model and look: one instanced batch) and a
// blizzard that keeps about kParticles alive.
bool AddCrowd(World& w) {
    auto* crate = dynamic_cast<ModelAsset*>(w.Service<Content>()->LoadAsset("models/showroom/crate.json"));
    if (!crate) return false;
    for (int i = 0; i < kModels; ++i) {
        GameObject* go = w.CreateObject("Crate");
        go->transform().SetLocalPosition({float(i % 40) * 0.6f - 12.0f, 0, float(i / 40) * -0.6f + 6.0f});
        go->AddComponent<MeshRenderer>()->Model = crate;
    }
    GameObject* blizzard = w.CreateObject("Blizzard");
    blizzard->transform().SetLocalPosition({0, 6, 0});
    blizzard->SetActive(false);
    auto* p = blizzard->AddComponent<ParticleSystem>();
    p->emitter.maxParticles = kParticles;
    p->emitter.rateOverTime = kParticles / 2.0f;
    p->emitter.lifetime = {2.0f, 2.0f};
    p->emitter.shape = EmitterShape::Sphere;
    p->emitter.radius = 9;
    p->emitter.startSize = {0.1f, 0.18f};
    p->emitter.gravity = {0, -0.6f, 0};
    p->Rebuild();
    blizzard->SetActive(true);
    for (int i = 0; i < 150; ++i) w.Step(1.0f / 60);  // fill the blizzard, warm every buffer
    return true;
}

void Run(benchmark::State& state, bool headless) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    EngineOptions o;
    o.headless = headless;
    o.windowWidth = 1080;
    o.windowHeight = 1920;
    o.dataDir = (std::filesystem::temp_directory_path() / "sw_showroom_bench").string();
    o.contentDir = std::string(SW_BENCH_SOURCE_DIR) + "/content";
    o.app.scenarioDirs = {std::string(SW_BENCH_SOURCE_DIR) + "/tests/scenarios"};
    Engine engine(o);
    if (!engine.Init()) {
        state.SkipWithError("the engine did not start (no offscreen GL context?)");
        return;
    }
    World& w = engine.world();
    if (!w.LoadSceneNow(-1, "showroom") || !AddCrowd(w)) {
        state.SkipWithError("the showroom did not load");
        return;
    }
    Renderer& r = *w.Service<Renderer>();
    MeasureFrames(
        state,
        [&] {
            w.Step(1.0f / 60);
            if (!headless) glFinish();  // wait for llvmpipe to draw the frame
        },
        headless ? FrameDriver::None : FrameDriver::Gl);
    state.counters["draw_calls"] = r.Stats().draw_calls;
    state.counters["triangles"] = r.Stats().triangles;
    const RenderSystem* rs = w.Service<RenderSystem>();
    state.counters["viewport_pixels"] = double(rs->viewportWidth()) * rs->viewportHeight();
}

void BM_ShowroomFrameHeadless(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_ShowroomFrameHeadless)->Unit(benchmark::kMicrosecond);

void BM_ShowroomFrameGl(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_ShowroomFrameGl)->Unit(benchmark::kMillisecond)->MinTime(BenchMinTime(2.0));

}  // namespace

BENCHMARK_MAIN();
