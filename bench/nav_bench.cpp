// Navigation costs: building the mesh of a full level, planning agent paths and one
// frame of 100 agents walking them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "engine/nav/NavAgents.h"
#include "engine/nav/NavMesh.h"
#include "support/AllocCounter.h"

namespace {

using namespace sw;

constexpr float kHalfX = 30.0f;  // 60 x 100 m
constexpr float kHalfZ = 50.0f;

// A 60 x 100 m floor with 30 obstacles (20 turned boxes, 10 cylinders) on a jittered
// 5 x 6 grid, so the level stays connected.
NavMeshBuildInput Level() {
    NavMeshBuildInput in;
    in.groundBoxes.push_back({{0.0f, -0.5f, 0.0f}, {kHalfX, 0.5f, kHalfZ}});
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-2.0f, 2.0f), size(0.6f, 2.5f), yaw(0.0f, 3.14159f);
    int n = 0;
    for (int gx = 0; gx < 5; ++gx) {
        for (int gz = 0; gz < 6; ++gz, ++n) {
            const glm::vec3 c{-24.0f + gx * 12.0f + jitter(rng), 1.0f, -41.7f + gz * 16.7f + jitter(rng)};
            if (n % 3 == 2) {
                in.obstacleCylinders.push_back({c, size(rng), 1.0f});
            } else {
                in.obstacleBoxes.push_back({c, {size(rng), 1.0f, size(rng)}, yaw(rng)});
            }
        }
    }
    return in;
}

NavMesh& SharedMesh() {
    static std::unique_ptr<NavMesh> mesh = [] {
        std::string error;
        auto m = NavMesh::Build(Level(), {}, &error);
        if (!m) std::abort();
        return m;
    }();
    return *mesh;
}

glm::vec3 RandomPoint(std::mt19937& rng) {
    std::uniform_real_distribution<float> x(-kHalfX + 1.0f, kHalfX - 1.0f), z(-kHalfZ + 1.0f, kHalfZ - 1.0f);
    return {x(rng), 0.0f, z(rng)};
}

void BM_BuildLevel(benchmark::State& state) {
    const NavMeshBuildInput in = Level();
    NavMeshSettings settings;
    settings.cellSize = static_cast<float>(state.range(0)) / 100.0f;
    int polys = 0;
    for (auto _ : state) {
        auto mesh = NavMesh::Build(in, settings);
        if (!mesh) {
            state.SkipWithError("build failed");
            return;
        }
        polys = mesh->PolyCount();
        benchmark::DoNotOptimize(mesh.get());
    }
    state.counters["polys"] = polys;
}
BENCHMARK(BM_BuildLevel)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

// One agent's path across the level (nearest polys, corridor, corners).
void BM_FindPath(benchmark::State& state) {
    NavMesh& mesh = SharedMesh();
    std::mt19937 rng(3);
    std::vector<std::pair<glm::vec3, glm::vec3>> queries;
    for (int i = 0; i < 64; ++i) queries.emplace_back(RandomPoint(rng), RandomPoint(rng));
    std::vector<glm::vec3> corners;
    corners.reserve(NavMesh::kMaxCorners);
    size_t i = 0;
    for (auto _ : state) {
        const auto& q = queries[i++ % queries.size()];
        benchmark::DoNotOptimize(mesh.FindPath(q.first, q.second, corners));
    }
}
BENCHMARK(BM_FindPath)->Unit(benchmark::kMicrosecond);

// One frame of 100 agents walking long paths. Agents that arrive are sent on (with the
// clock paused) so every timed frame moves all of them.
void BM_Update100Agents(benchmark::State& state) {
    NavMesh& mesh = SharedMesh();
    NavAgents agents(mesh);
    std::mt19937 rng(11);
    std::vector<NavAgentId> ids;
    for (int i = 0; i < 100; ++i) {
        ids.push_back(agents.Create(RandomPoint(rng), {.speed = 3.5f, .acceleration = 8.0f, .stoppingDistance = 0.5f}));
        agents.SetDestination(ids.back(), RandomPoint(rng));
    }
    agents.Update(1.0f / 60.0f);  // first frame settles any capacity growth

    long long allocs = 0;
    for (auto _ : state) {
        const long long before = AllocCount();
        agents.Update(1.0f / 60.0f);
        allocs += AllocCount() - before;

        state.PauseTiming();
        for (NavAgentId id : ids) {
            if (agents.RemainingDistance(id) < 1.0f) agents.SetDestination(id, RandomPoint(rng));
        }
        state.ResumeTiming();
    }
    state.counters["allocs_per_update"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Update100Agents)->Unit(benchmark::kMicrosecond);

// Re-planning all 100 agents at once, as when a level starts.
void BM_SetDestination100Agents(benchmark::State& state) {
    NavMesh& mesh = SharedMesh();
    NavAgents agents(mesh);
    std::mt19937 rng(5);
    std::vector<NavAgentId> ids;
    std::vector<glm::vec3> targets;
    for (int i = 0; i < 100; ++i) {
        ids.push_back(agents.Create(RandomPoint(rng)));
        targets.push_back(RandomPoint(rng));
    }
    for (auto _ : state) {
        for (size_t i = 0; i < ids.size(); ++i) agents.SetDestination(ids[i], targets[i]);
    }
}
BENCHMARK(BM_SetDestination100Agents)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
