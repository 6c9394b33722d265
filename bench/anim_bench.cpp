// One frame of 500 animators, each moving and turning a child and firing one event a
// loop into a behaviour on its object: time per animator and heap allocations per
// frame. The baseline is the same 500 runtimes updated bare, with nothing applied.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/ValueReader.h"
#include "engine/anim/AnimAssets.h"
#include "engine/anim/AnimSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "support/AllocCounter.h"

namespace {

constexpr int kAnimators = 500;

// Receives the clip's event, so the measured frame includes a real call into a component.
struct Hammer : sw::Behaviour {
    SW_TYPE(Hammer)
public:
    int strokes = 0;
    void HammerDown() { ++strokes; }
    // The string must match the functionName in the controller's event.
    static void Describe(sw::Schema<Hammer>& s) { s.Op("HammerDown", &Hammer::HammerDown); }
};
SW_DEFINE_TYPE(Hammer)

constexpr const char* kController = R"({
    "parameters": [{"name": "Work", "type": "trigger"}],
    "states": [{"name": "Work", "clip": {"length": 0.8, "loop": true,
        "tracks": [{"path": "Arm", "property": "rotation", "x": {"keys": [[0, 0, 0, 0], [0.4, -90, 0, 0], [0.8, 0, 0, 0]]}},
                   {"path": "Arm/Head", "property": "position", "y": {"keys": [[0, 1, 0, 0], [0.4, 1.5, 0, 0], [0.8, 1, 0, 0]]}}],
        "events": [{"time": 0.4, "functionName": "HammerDown"}]}}],
    "transitions": [{"from": "Any", "to": "Work", "conditions": [{"parameter": "Work"}]}]
})";

// Parses the controller text afresh for each call and hands ownership to the caller, which must
// keep the asset while animators or runtimes use it.
std::unique_ptr<sw::AnimatorControllerAsset> MakeController() {
    auto asset = std::make_unique<sw::AnimatorControllerAsset>();
    sw::ReadAsset(*asset, {{"Data", nlohmann::json::parse(kController)}});
    return asset;
}

void BM_FrameOf500Animators(benchmark::State& state) {
    // Declared before the world, so it is destroyed after the animators that point at it.
    auto controller = MakeController();
    sw::World world;
    sw::InstallAnim(world);
    world.BeginScene(1, "bench");
    for (int i = 0; i < kAnimators; ++i) {
        sw::GameObject* agent = world.CreateObject("Agent");
        // The names Arm and Head, and their nesting, match the track paths "Arm" and "Arm/Head";
        // renaming one here would leave its track without a target.
        sw::GameObject* arm = world.CreateObject("Arm", &agent->transform());
        world.CreateObject("Head", &arm->transform());
        agent->AddComponent<Hammer>();
        auto* animator = agent->AddComponent<sw::Animator>();
        animator->Controller = controller.get();
        // Play enters the state directly; the Work trigger is never set here. The cast keeps the
        // division from giving 0 for every i: animator 250 starts at 0.5.
        animator->Play("Work", 0, static_cast<float>(i) / kAnimators);  // strokes spread over the loop
    }
    // Sixty steps make one second, longer than the 0.8 s clip, so a whole loop with its event
    // passes before anything is counted.
    for (int i = 0; i < 60; ++i) world.Step(1.0f / 60.0f);  // warm every list and buffer
    long long allocs = 0;
    int64_t frames = 0;
    double ns = 0;
    for (auto _ : state) {
        // The allocation counter is read outside the two clock readings, so its cost stays out of
        // ns.
        const long long before = AllocCount();
        const auto t0 = std::chrono::steady_clock::now();
        world.Step(1.0f / 60.0f);
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        allocs += AllocCount() - before;
        ++frames;
    }
    // Total time over frames, then over animators: frames averaging 1,000,000 ns give 2,000 ns
    // each.
    state.counters["ns_per_animator"] = ns / static_cast<double>(frames) / kAnimators;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}
BENCHMARK(BM_FrameOf500Animators)->Unit(benchmark::kMicrosecond);

// Baseline: the runtimes alone, events dropped, values not written anywhere.
void BM_500BareAnimatorRuntimes(benchmark::State& state) {
    // Must outlive the runtimes built from it, hence its place before the vector.
    auto controller = MakeController();
    std::vector<std::unique_ptr<sw::AnimatorInstance>> runtimes;
    for (int i = 0; i < kAnimators; ++i) {
        runtimes.push_back(std::make_unique<sw::AnimatorInstance>(controller->Controller()));
        // The same starting offsets as in the full benchmark, so both spread their events over the
        // loop alike.
        runtimes.back()->Play("Work", 0, static_cast<float>(i) / kAnimators);
    }
    sw::NullEventSink sink;
    long long allocs = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const long long before = AllocCount();
        // One iteration updates all the runtimes, so the reported time must be divided by
        // kAnimators before it is compared with ns_per_animator.
        for (auto& r : runtimes) r->Update(1.0f / 60.0f, sink);
        allocs += AllocCount() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}
BENCHMARK(BM_500BareAnimatorRuntimes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
