#include "engine/nav/NavSystem.h"

#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsSystem.h"

namespace sw {

namespace {

// Farther than this from where the service last put it, an agent's object was moved
// by hand; smaller differences are rounding through the parents' matrices.
constexpr float kMovedByHand = 1e-3f;

// True for objects that are or are about to be active: a scene's markers are read while
// it is still being activated, before later objects are switched on.
bool ActiveSelfUpwards(const GameObject& go) {
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (!t->gameObject().activeSelf()) return false;
    return true;
}

template <class Marker>
void Gather(World& world, NavMeshBuildInput& input) {
    std::vector<Marker*> found;
    world.FindObjectsOfType<Marker>(found, true);
    for (const Marker* m : found)
        if (m->enabled() && ActiveSelfUpwards(m->gameObject())) m->AddTo(input);
}

}  // namespace

void NavSystem::RequestBuild(NavMeshBuilder& builder) {
    builder_ = &builder;
    buildPending_ = true;
}

void NavSystem::ObstaclesChanged() {
    if (mesh_ && builder_) buildPending_ = true;
}

void NavSystem::Forget(NavMeshBuilder& builder) {
    if (builder_ != &builder) return;
    builder_.Reset();
    buildPending_ = false;
    for (const Ref<NavAgent>& r : list_)
        if (NavAgent* a = r.Get()) Unplace(*a);
    agents_.reset();
    mesh_.reset();
}

NavMesh* NavSystem::Mesh() {
    if (buildPending_) Build();
    return mesh_.get();
}

void NavSystem::Build() {
    buildPending_ = false;
    for (const Ref<NavAgent>& r : list_)
        if (NavAgent* a = r.Get()) Unplace(*a);
    agents_.reset();
    mesh_.reset();
    const NavMeshBuilder* builder = builder_.Get();
    if (!builder) return;

    NavMeshBuildInput input;
    Gather<NavWalkable>(world_, input);
    Gather<NavObstacle>(world_, input);
    mesh_ = NavMesh::Build(input, builder->Settings(), &buildError_);
    if (!mesh_) {
        Log::Error(builder->Label() + ": " + buildError_);
        return;
    }
    buildError_.clear();
    // Bodies walk this ground: its broadphase cells are made now, not when first reached.
    if (physics_) physics_->physics().ReserveGround({mesh_->BoundsMin(), mesh_->BoundsMax()});
    agents_ = std::make_unique<NavAgents>(*mesh_);
    for (const Ref<NavAgent>& r : list_)
        if (NavAgent* a = r.Get()) Place(*a);
}

void NavSystem::Add(NavAgent& agent) {
    if (agent.slot_ != UINT32_MAX) return;
    agent.slot_ = static_cast<uint32_t>(list_.size());
    list_.emplace_back(&agent);
    if (Mesh()) Place(agent);  // a build just now has placed it already
}

void NavSystem::Remove(NavAgent& agent) {
    const uint32_t slot = agent.slot_;
    if (slot >= list_.size() || list_[slot] != &agent) return;
    Unplace(agent);
    agent.slot_ = UINT32_MAX;
    if (slot + 1 != list_.size()) {
        list_[slot] = list_.back();
        if (NavAgent* moved = list_[slot].Get()) moved->slot_ = slot;
    }
    list_.pop_back();
}

void NavSystem::Place(NavAgent& agent) {
    if (!agents_ || agents_->IsValid(agent.id_)) return;
    const Transform& t = agent.transform();
    agent.id_ = agents_->Create(t.position(), agent.Params());
    const glm::vec3 f = t.forward();
    agents_->SetYaw(agent.id_, std::atan2(f.x, f.z));
    agent.writtenYaw_ = agents_->Yaw(agent.id_);
    agent.written_ = t.position();
    if (agent.stopped_) agents_->SetStopped(agent.id_, true);
    if (agent.wantsPath_) agents_->SetDestination(agent.id_, agent.destination_);
    WriteBack(agent);
}

void NavSystem::Unplace(NavAgent& agent) {
    if (agents_) agents_->Destroy(agent.id_);
    agent.id_ = {};
}

void NavSystem::WriteBack(NavAgent& agent) {
    Transform& t = agent.transform();
    const glm::vec3 p = agents_->Position(agent.id_);
    if (p != agent.written_) {
        t.SetPosition(p);
        agent.written_ = p;
    }
    const float yaw = agents_->Yaw(agent.id_);
    if (yaw != agent.writtenYaw_) {
        t.SetRotation(agents_->Rotation(agent.id_));
        agent.writtenYaw_ = yaw;
    }
}

void NavSystem::FixedStep(World& world) {
    if (!Mesh()) return;
    for (const Ref<NavAgent>& r : list_) {
        NavAgent* a = r.Get();
        if (!a || !agents_->IsValid(a->id_)) continue;
        // An object moved by hand takes its agent along, still heading for its destination.
        const glm::vec3 at = a->transform().position();
        if (glm::distance(at, a->written_) > kMovedByHand) {
            agents_->Warp(a->id_, at);
            a->written_ = at;
            if (a->wantsPath_) agents_->SetDestination(a->id_, a->destination_);
        }
        agents_->SetParams(a->id_, a->Params());
    }
    agents_->Update(world.clock().fixedDeltaTime);
    for (const Ref<NavAgent>& r : list_)
        if (NavAgent* a = r.Get(); a && agents_->IsValid(a->id_)) WriteBack(*a);
}

NavSystem::~NavSystem() {
    if (physics_ && physics_->surface() == this) physics_->SetSurface(nullptr);
}

void NavSystem::ConstrainBodiesOf(PhysicsSystem& physics) {
    physics_ = &physics;
    physics.SetSurface(this);
}

glm::vec3 NavSystem::MoveAlongSurface(glm::vec3 from, glm::vec3 to) {
    NavMesh* mesh = Mesh();
    return mesh ? mesh->MoveAlongSurface(from, to) : to;
}

void InstallNav(World& world) {
    if (world.Service<NavSystem>()) return;
    // Physics first: it is destroyed after navigation, which clears its hook on the way out.
    PhysicsSystem& physics = InstallPhysics(world);
    world.AddService(std::make_unique<NavSystem>(world))->ConstrainBodiesOf(physics);
}

}  // namespace sw
