// One rendered frame at 1080x1920 on the offscreen GL driver: 1,000 models of a few kinds,
// 2,000 particles, some world text and a HUD. The null renderer's frame over the same
// submissions is the baseline: what batching and submission cost on the CPU alone. The
// "Kept" cases hold the models as retained draws of which one in twenty moves each frame,
// as in play, where most things rest.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/platform/SdlWindow.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/ModelBuilder.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Particles.h"
#include "engine/render/ProceduralTextures.h"
#include "support/FrameMeasure.h"
#include "support/MinTime.h"

namespace {

using namespace sw;

constexpr int kWidth = 1080, kHeight = 1920;
constexpr int kModels = 1000;
constexpr int kParticles = 2000;
constexpr int kMovingEvery = 20;  // kept draws: one model in this many moves each frame

// Built once per benchmark on the renderer it is given, and then drawn by calling Frame
// repeatedly. It stores handles but no reference to that renderer, so Keep and Frame must be
// passed the same one that the constructor got.
struct Yard {
    std::vector<MeshHandle> meshes;
    std::vector<MaterialHandle> materials;
    MeshHandle ground;
    MaterialHandle groundMaterial;
    TextureHandle panel;
    std::vector<glm::mat4> placements;
    std::unique_ptr<ParticleSystemSim> particles;
    FrameView view;
    // Empty unless Keep has run, and that is how Frame chooses its path. Slot 0 is the ground and
    // model i sits in slot i + 1.
    std::vector<DrawHandle> kept;
    // Advances on the kept path only, where it picks which models move and how high.
    int frame = 0;

    explicit Yard(Renderer& r) {
        const glm::vec4 colours[] = {{0.42f, 0.68f, 0.58f, 1}, {0.94f, 0.56f, 0.6f, 1}, {0.55f, 0.7f, 0.93f, 1},
                                     {0.5f, 0.42f, 0.62f, 1}};
        const PrimitiveShape shapes[] = {PrimitiveShape::Cone, PrimitiveShape::Box, PrimitiveShape::Capsule,
                                         PrimitiveShape::Cylinder};
        for (int i = 0; i < 4; ++i) {
            ModelDesc m;
            m.parts.push_back({shapes[i], colours[i], {0, 0.5f, 0}, {0, 0, 0}, {0.8f, 1.0f, 0.8f}, 8});
            // The head takes the next colour along, wrapping round: shape 3 gets colours[0].
            m.parts.push_back({PrimitiveShape::Sphere, colours[(i + 1) % 4], {0, 1.2f, 0}, {0, 0, 0}, {0.4f, 0.4f, 0.4f}, 8});
            meshes.push_back(r.CreateMesh(BuildModel(m)));
            MaterialDesc d;
            materials.push_back(r.CreateMaterial(d));
        }
        ModelDesc g;
        // The offset of -0.05 is half the 0.1 thickness, so the top of a centred box lies at y =
        // 0, where the models are placed.
        g.parts.push_back({PrimitiveShape::Box, glm::vec4(1), {0, -0.05f, 0}, {0, 0, 0}, {80, 0.1f, 80}, 8});
        ground = r.CreateMesh(BuildModel(g));
        MaterialDesc gd;
        gd.texture = r.CreateTexture(MakeNoise(256, NoiseLook{}), true, true);
        gd.textureScale = {0.2f, 0.2f};
        groundMaterial = r.CreateMaterial(gd);
        panel = r.CreateTexture(MakeRoundedBox(64, 64, 18), false, true);
        // A grid of 40 columns and 25 rows; i / 40 must stay an integer division to give the row.
        // Model 85 is column 5 of row 2, so x = -15 and z = 3.6.
        for (int i = 0; i < kModels; ++i)
            placements.push_back(glm::translate(glm::mat4(1), {float(i % 40) - 20.0f, 0, float(i / 40) * -1.2f + 6}));

        ParticleEmitterDesc snow;
        snow.maxParticles = kParticles;
        // At 1,000 a second, each living 2 seconds, the population levels off at 2,000, which is
        // exactly kParticles.
        snow.rateOverTime = 1000;
        snow.lifetime = {2.0f, 2.0f};
        snow.shape = EmitterShape::Sphere;
        snow.radius = 10;
        snow.startSize = {0.1f, 0.2f};
        snow.gravity = {0, -0.5f, 0};
        particles = std::make_unique<ParticleSystemSim>(snow);
        particles->Play();
        // 200 steps are about 3.3 seconds, longer than one lifetime, so births and deaths already
        // balance before the first frame is drawn.
        for (int i = 0; i < 200; ++i) particles->Simulate(1.0f / 60, glm::translate(glm::mat4(1), {0, 5, -5}));

        view.cameraPosition = {0, 12, 14};
        view.cameraRotation = glm::angleAxis(glm::radians(-40.0f), glm::vec3(1, 0, 0));
        view.viewportWidth = kWidth;
        view.viewportHeight = kHeight;
    }

    // Makes the ground and the models retained draws; Frame then moves a few of them.
    void Keep(Renderer& r) {
        // The ground has to go in first, because Frame finds model i at kept[i + 1]. Call this
        // once: a second call would append another full set of draws.
        kept.push_back(r.CreateDraw(ground, groundMaterial, glm::mat4(1), {false, {}}, 0));
        for (int i = 0; i < kModels; ++i)
            kept.push_back(r.CreateDraw(meshes[i % 4], materials[(i / 7) % 4], placements[i], {}, uint32_t(i + 1)));
    }

    void Frame(Renderer& r) {
        // The simulation step is part of the frame, so its cost is in the measured time on both
        // paths.
        particles->Simulate(1.0f / 60, glm::translate(glm::mat4(1), {0, 5, -5}));
        r.BeginFrame(view);
        if (kept.empty()) {
            r.DrawMesh(ground, groundMaterial, glm::mat4(1), {false, {}});
            // The mesh changes with every model and the material after every seven, so neighbours
            // rarely share both, yet all sixteen pairings occur.
            for (int i = 0; i < kModels; ++i) r.DrawMesh(meshes[i % 4], materials[(i / 7) % 4], placements[i]);
        } else {
            ++frame;
            // Swings between 0 and 1. It is added to the resting placement, not to the last
            // position, so models never drift.
            const float hop = 0.5f + 0.5f * std::sin(float(frame) * 0.1f);
            // Frame 1 moves models 1, 21, 41 and so on up to 981, fifty in all. Twenty frames in a
            // row move each model once.
            for (int i = frame % kMovingEvery; i < kModels; i += kMovingEvery)
                r.SetDraw(kept[size_t(i) + 1], meshes[i % 4], materials[(i / 7) % 4],
                          glm::translate(placements[i], {0, hop, 0}), {}, uint32_t(i + 1));
        }
        r.DrawParticles(particles->Particles());
        // Column 3 of a placement is its position. The highest index used is 810, so kModels must
        // stay above that.
        for (int i = 0; i < 10; ++i) r.DrawWorldText("Wrap", glm::vec3(placements[i * 90][3]) + glm::vec3(0, 2, 0), 0.5f, glm::vec4(1));
        r.DrawUiRect({40, 40, 1000, 160}, {1, 1, 1, 0.85f}, panel);
        r.DrawUiText("Gifts 128", {80, 40, 900, 160}, 80, {0.3f, 0.25f, 0.4f, 1}, TextAlign::Left);
        r.DrawUiRect({90, 1700, 900, 60}, {0.55f, 0.82f, 0.7f, 1}, panel, {0, 0, 1, 1}, {FillMode::Horizontal, 0.6f, 0});
        r.EndFrame();
    }
};

// Read once after the loop, so the counters show what the renderer holds after the last frame, not
// an average.
void Report(benchmark::State& state, const Renderer& r) {
    state.counters["draw_calls"] = r.Stats().draw_calls;
    state.counters["triangles"] = r.Stats().triangles;
}

void NullRendererFrame(benchmark::State& state, bool kept) {
    NullRenderer r;
    Yard yard(r);
    if (kept) yard.Keep(r);
    // With kept draws, kMovingEvery frames is also one full round, so every model has been moved
    // once before timing starts.
    for (int i = 0; i < kMovingEvery; ++i) yard.Frame(r);  // warm the reused buffers
    MeasureFrames(state, [&] { yard.Frame(r); });
    Report(state, r);
}
void BM_NullRendererFrame(benchmark::State& state) { NullRendererFrame(state, false); }
void BM_NullRendererFrameKept(benchmark::State& state) { NullRendererFrame(state, true); }
BENCHMARK(BM_NullRendererFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NullRendererFrameKept)->Unit(benchmark::kMicrosecond);

// Frame time including the GPU work: glFinish waits for llvmpipe to draw it.
void GlRendererFrame(benchmark::State& state, bool kept) {
    // The final 0 leaves a value already set in the environment alone. This has to come before the
    // window is created, as SDL reads it when video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SdlWindow window;
    if (!window.Create(kWidth, kHeight, "render bench")) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    std::unique_ptr<GlRenderer> r = GlRenderer::Create();
    if (!r) {
        state.SkipWithError("GL renderer failed to start");
        return;
    }
    {
        // The inner block ends the yard, with its handles, before the renderer is reset.
        Yard yard(*r);
        if (kept) yard.Keep(*r);
        for (int i = 0; i < kMovingEvery; ++i) yard.Frame(*r);
        // Finishes the warm-up's GPU work, which would otherwise be charged to the first measured
        // frame.
        glFinish();
        // The variable holds the output path. The picture is taken before measuring, so saving it
        // costs the result nothing.
        if (const char* shot = std::getenv("SW_RENDER_BENCH_SHOT")) r->SaveScreenshotPng(shot);
        MeasureFrames(
            state,
            [&] {
                yard.Frame(*r);
                glFinish();
            },
            FrameDriver::Gl);
        Report(state, *r);
    }
    r.reset();  // before the context goes
}
void BM_GlRendererFrame(benchmark::State& state) { GlRendererFrame(state, false); }
void BM_GlRendererFrameKept(benchmark::State& state) { GlRendererFrame(state, true); }
BENCHMARK(BM_GlRendererFrame)->Unit(benchmark::kMillisecond)->MinTime(BenchMinTime(2.0));
BENCHMARK(BM_GlRendererFrameKept)->Unit(benchmark::kMillisecond)->MinTime(BenchMinTime(2.0));

}  // namespace

BENCHMARK_MAIN();
