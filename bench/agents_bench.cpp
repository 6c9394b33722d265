// One physics step of a busy yard through the component layer: 100 agents with bodies
// and colliders walking between the corners of a 40 m navmesh past 200 resting trigger
// zones, and a player character moved every step. Reports time and heap allocations per
// step (one step is this benchmark's frame); the baseline drives the same agents and
// colliders through the navigation and physics services directly.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavAgents.h"
#include "engine/nav/NavComponents.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/Body.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "support/FrameMeasure.h"

namespace {

constexpr int kAgents = 100;
constexpr int kZones = 200;
constexpr float kHalf = 20.0f;
constexpr int kWarmSteps = 3000;

glm::vec3 Corner(int i) {
    const float c = kHalf - 2.0f;
    return {(i & 1) ? c : -c, 0.0f, (i & 2) ? c : -c};
}
glm::vec3 Start(int i) { return {-15.0f + 0.3f * float(i % 100), 0.0f, -5.0f + 2.5f * float(i / 100)}; }
glm::vec3 ZoneAt(int i) { return {-18.0f + 1.8f * float(i % 20), 0.5f, -18.0f + 3.6f * float(i / 20)}; }

// Agents that arrived pick the next corner, as game code would in Update.
struct Wander : sw::Behaviour {
    SW_TYPE(Wander)
public:
    int next = 0;
    void Update() override {
        auto* agent = gameObject().GetComponent<sw::NavAgent>();
        if (!agent) return;
        if (agent->remainingDistance() <= agent->stoppingDistance + 0.01f) agent->SetDestination(Corner(++next));
    }
    static void Describe(sw::Schema<Wander>&) {}
};
SW_DEFINE_TYPE(Wander)

struct Circle : sw::Behaviour {
    SW_TYPE(Circle)
public:
    float angle = 0.0f;
    void FixedUpdate() override {
        angle += 0.02f;
        gameObject().GetComponent<sw::CharacterBody>()->Move(0.1f * glm::vec3(std::cos(angle), 0, std::sin(angle)));
    }
    static void Describe(sw::Schema<Circle>&) {}
};
SW_DEFINE_TYPE(Circle)

void BM_PhysicsStepOfAYardThroughComponents(benchmark::State& state) {
    sw::World world;
    sw::InstallNav(world);
    world.BeginScene(1, "bench");
    sw::GameObject* ground = world.CreateObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<sw::NavWalkable>()->size = {2 * kHalf, 1, 2 * kHalf};
    world.CreateObject("Nav")->AddComponent<sw::NavMeshBuilder>();
    for (int i = 0; i < kZones; ++i) {
        sw::GameObject* zone = world.CreateObject("Zone");
        zone->transform().SetPosition(ZoneAt(i));
        auto* box = zone->AddComponent<sw::BoxCollider>();
        box->isTrigger = true;
        box->size = {1.0f, 1.0f, 1.0f};
    }
    for (int i = 0; i < kAgents; ++i) {
        sw::GameObject* go = world.CreateObject("Agent");
        go->transform().SetPosition(Start(i));
        go->AddComponent<sw::Body>();
        go->AddComponent<sw::SphereCollider>()->radius = 0.3f;
        auto* agent = go->AddComponent<sw::NavAgent>();
        agent->stoppingDistance = 0.5f;
        go->AddComponent<Wander>()->next = i;
        agent->SetDestination(Corner(i));
    }
    sw::GameObject* player = world.CreateObject("Player");
    player->AddComponent<sw::CharacterBody>();
    player->AddComponent<sw::CapsuleCollider>()->radius = 0.4f;
    player->AddComponent<Circle>();

    const float step = world.clock().fixedDeltaTime;
    // Warm up for a minute of game time: every agent has crossed the yard, so every
    // broadphase cell they walk through exists and every list has met its largest crowd.
    for (int i = 0; i < kWarmSteps; ++i) world.Step(step);
    MeasureFrames(state, [&] { world.Step(step); });
    state.counters["trigger_pairs"] = static_cast<double>(world.Service<sw::PhysicsSystem>()->physics().PairCount());
}
BENCHMARK(BM_PhysicsStepOfAYardThroughComponents)->Unit(benchmark::kMicrosecond);

// Baseline: the same agents and colliders on the services alone, no objects.
void BM_PhysicsStepOfAYardOnTheServices(benchmark::State& state) {
    sw::NavMeshBuildInput input;
    input.groundBoxes.push_back({{0, -0.5f, 0}, {kHalf, 0.5f, kHalf}});
    auto mesh = sw::NavMesh::Build(input, {});
    sw::NavAgents agents(*mesh);
    sw::PhysicsWorld physics;
    for (int i = 0; i < kZones; ++i) {
        sw::ColliderDesc d;
        d.isTrigger = true;
        const sw::ColliderId id = physics.CreateCollider(d);
        physics.SetPose(id, ZoneAt(i), {1, 0, 0, 0}, glm::vec3(1));
    }
    std::vector<sw::NavAgentId> ids;
    std::vector<sw::ColliderId> colliders;
    std::vector<int> next;
    for (int i = 0; i < kAgents; ++i) {
        sw::NavAgentParams p;
        p.stoppingDistance = 0.5f;
        ids.push_back(agents.Create(Start(i), p));
        agents.SetDestination(ids.back(), Corner(i));
        next.push_back(i);
        sw::ColliderDesc d;
        d.shape = sw::ShapeType::Sphere;
        d.radius = 0.3f;
        d.body = physics.CreateBody();
        colliders.push_back(physics.CreateCollider(d));
    }
    auto frame = [&] {
        for (int i = 0; i < kAgents; ++i)
            if (agents.RemainingDistance(ids[i]) <= 0.51f) agents.SetDestination(ids[i], Corner(++next[i]));
        agents.Update(0.02f);
        for (int i = 0; i < kAgents; ++i)
            physics.SetPose(colliders[i], agents.Position(ids[i]), agents.Rotation(ids[i]), glm::vec3(1));
        physics.Step();
    };
    for (int i = 0; i < kWarmSteps; ++i) frame();
    MeasureFrames(state, frame);
}
BENCHMARK(BM_PhysicsStepOfAYardOnTheServices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
