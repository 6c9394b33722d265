// One physics step over a level of 10,000 resting colliders (items, crates, drop zones) with
// 500 moving characters, against brute-force checks of the same scene in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/physics/PhysicsWorld.h"
#include "support/AllocCounter.h"

namespace {

using namespace sw;

constexpr int kSide = 100;  // kSide * kSide resting colliders, 2 m apart
constexpr float kSpacing = 2.0f;
constexpr float kStepAngle = 0.02f * 2.0f;  // radians a character turns per step

// descs, poses and the shapes buffers share one slot index per collider. Resting colliders take
// slots 0 to 9999 and movers follow, so with 500 movers the slots run to 10499.
struct Scene {
    PhysicsWorld world;
    std::vector<ColliderDesc> descs;
    std::vector<Pose> poses;
    std::vector<ColliderId> movers;  // ids of the moving colliders
    std::vector<size_t> moverSlots;  // their entries in descs/poses
    std::vector<glm::vec3> centres;
    float angle = 0.0f;

    ColliderId Add(const ColliderDesc& d, glm::vec3 at) {
        const ColliderId id = world.CreateCollider(d);
        // The slot picks the yaw, from 0 to 1.8 radians in seven steps, so slot 8 gets 0.3. It
        // repeats identically on each run.
        const Pose pose{at, glm::angleAxis(0.3f * float(descs.size() % 7), glm::vec3(0, 1, 0)), glm::vec3(1)};
        // The world and poses must hold the same pose, because the brute-force counts read poses
        // and are compared with the world's pairs.
        world.SetPose(id, pose.position, pose.rotation, pose.scale);
        descs.push_back(d);
        poses.push_back(pose);
        return id;
    }

    explicit Scene(int moving) {
        for (int x = 0; x < kSide; ++x) {
            for (int z = 0; z < kSide; ++z) {
                ColliderDesc d;
                // For example x = 1, z = 2 gives 65 % 10 = 5, an item. Each run of ten z values
                // meets every remainder once, so the grid holds 6000 items, 3000 crates and 1000
                // drop zones.
                const int kind = (x * 31 + z * 17) % 10;
                if (kind < 6) {  // an item to pick up
                    d.shape = ShapeType::Sphere;
                    d.radius = 0.3f;
                    d.isTrigger = true;
                } else if (kind < 9) {  // a crate
                    d.size = glm::vec3(1.0f);
                } else {  // a drop zone
                    // Wider than the 2 m spacing, so it reaches its neighbours; Qualifies drops
                    // those resting pairs because neither side has a body.
                    d.size = {3.0f, 2.0f, 3.0f};
                    d.isTrigger = true;
                }
                Add(d, {x * kSpacing, 0.5f, z * kSpacing});
            }
        }
        for (int i = 0; i < moving; ++i) {
            ColliderDesc d;
            d.shape = ShapeType::Capsule;
            d.radius = 0.4f;
            d.height = 1.8f;
            d.center = {0, 0.9f, 0};
            d.body = world.CreateBody();
            // Centres lie midway between grid points: i = 1 gives x = 75, z = 107. They repeat
            // every 100 movers, so 500 movers share 100 centres, five to each.
            centres.push_back({float((i * 37) % kSide) * kSpacing + 1.0f, 0.0f,
                               float((i * 53) % kSide) * kSpacing + 1.0f});
            // Taken before Add, which appends to descs and would shift the slot by one.
            moverSlots.push_back(descs.size());
            movers.push_back(Add(d, centres.back()));
        }
        // Moves the characters from their centres onto their circles, then steps once so that
        // PairCount matches poses when construction ends.
        Advance();
        world.Step();
    }

    // Every character walks a circle of 1.5 m around its own centre.
    void Advance() {
        angle += kStepAngle;
        for (size_t i = 0; i < movers.size(); ++i) {
            // Movers sharing a centre are 100 indices apart, hence 10 radians out of phase, which
            // keeps them at different points of the circle.
            const float a = angle + 0.1f * float(i);
            Pose& pose = poses[moverSlots[i]];
            pose.position = centres[i] + 1.5f * glm::vec3(std::cos(a), 0.0f, std::sin(a));
            world.SetPose(movers[i], pose.position, pose.rotation, pose.scale);
        }
    }

    // A pair counts when at least one side is a trigger, at least one has a body, and the two
    // don't share a body. Character against item counts; item against drop zone doesn't.
    bool Qualifies(size_t a, size_t b) const {
        const ColliderDesc& da = descs[a];
        const ColliderDesc& db = descs[b];
        if (!da.isTrigger && !db.isTrigger) return false;
        if (da.body.IsNull() && db.body.IsNull()) return false;
        return !(da.body == db.body);
    }

    // Rebuilds every shape from the current poses, then tests each unordered pair once: about 55
    // million candidates for 10,500 colliders.
    size_t BruteForceAllPairs(std::vector<WorldShape>& shapes) const {
        shapes.resize(descs.size());
        for (size_t i = 0; i < descs.size(); ++i) shapes[i] = MakeWorldShape(descs[i], poses[i]);
        size_t pairs = 0;
        for (size_t i = 0; i < shapes.size(); ++i) {
            for (size_t j = i + 1; j < shapes.size(); ++j) {
                if (Qualifies(i, j) && ShapesOverlap(shapes[i], shapes[j])) ++pairs;
            }
        }
        return pairs;
    }

    // Needs shapes already filled by BruteForceAllPairs, since only the movers' entries are
    // rebuilt here. Skipping resting pairs loses nothing, as Qualifies rejects pairs without a
    // body.
    size_t BruteForceMoversAgainstAll(std::vector<WorldShape>& shapes) const {
        // All movers are refreshed before any test, because a mover also appears as the other side
        // of a pair.
        for (size_t m : moverSlots) shapes[m] = MakeWorldShape(descs[m], poses[m]);
        size_t pairs = 0;
        for (size_t m : moverSlots) {
            for (size_t j = 0; j < shapes.size(); ++j) {
                // Mover-mover pairs are seen from both sides; count them from the lower slot.
                if (j == m || (!descs[j].body.IsNull() && j < m)) continue;
                if (Qualifies(m, j) && ShapesOverlap(shapes[m], shapes[j])) ++pairs;
            }
        }
        return pairs;
    }
};

void BM_Step(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    std::vector<WorldShape> shapes;
    if (scene.BruteForceAllPairs(shapes) != scene.world.PairCount()) {
        state.SkipWithError("broadphase disagrees with the all-pairs check");
        return;
    }
    // Warm up so that the cells the characters visit exist before counting allocations.
    for (int i = 0; i < 200; ++i) {
        // 200 steps of 0.04 radians make 8 radians, more than the 6.28 of a full lap.
        scene.Advance();
        scene.world.Step();
    }
    size_t events = 0;
    const long long allocsBefore = AllocCount();
    for (auto _ : state) {
        scene.Advance();
        scene.world.Step();
        events += scene.world.Events().size();
    }
    const double steps = double(state.iterations());
    // Covers Advance as well as Step, since both run inside the counted loop.
    state.counters["allocs_per_step"] = double(AllocCount() - allocsBefore) / steps;
    state.counters["events_per_step"] = double(events) / steps;
    state.counters["pairs"] = double(scene.world.PairCount());
    state.counters["colliders"] = double(scene.descs.size());
}
// The run with 0 movers shows what the resting colliders cost by themselves.
BENCHMARK(BM_Step)->Arg(500)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_BruteForceAllPairs(benchmark::State& state) {
    Scene scene(500);
    std::vector<WorldShape> shapes;
    size_t pairs = 0;
    for (auto _ : state) {
        scene.Advance();
        pairs = scene.BruteForceAllPairs(shapes);
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["pairs"] = double(pairs);
}
BENCHMARK(BM_BruteForceAllPairs)->Unit(benchmark::kMillisecond);

void BM_BruteForceMoversAgainstAll(benchmark::State& state) {
    Scene scene(500);
    std::vector<WorldShape> shapes;
    scene.BruteForceAllPairs(shapes);  // fills every shape once
    size_t pairs = 0;
    for (auto _ : state) {
        scene.Advance();
        pairs = scene.BruteForceMoversAgainstAll(shapes);
        benchmark::DoNotOptimize(pairs);
    }
    // The count from the last iteration, so it depends on how many steps the run took.
    state.counters["pairs"] = double(pairs);
}
BENCHMARK(BM_BruteForceMoversAgainstAll)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
