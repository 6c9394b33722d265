/*
 * Forwards an object's walking requests to the NavAgents set that holds the actual agent under
 * id_. A request first records its wish in the component, then goes on to the agent if Placed()
 * finds a live one. Without one, queries answer with neutral values such as kNoPath or zero
 * velocity. Warp is the one request that also writes the transform itself.
 */
#include "engine/nav/NavAgent.h"

#include "engine/core/World.h"
#include "engine/nav/NavSystem.h"

namespace sw {

SW_DEFINE_TYPE(NavAgent)

NavAgents* NavAgent::Placed() const {
    auto* nav = nav_.Get(world());
    NavAgents* agents = nav ? nav->Agents() : nullptr;
    // The id is checked on each call, so one left over from a destroyed agent reads as not placed.
    return agents && agents->IsValid(id_) ? agents : nullptr;
}

void NavAgent::OnEnable() {
    if (auto* nav = world().Service<NavSystem>()) nav->Add(*this);
}

void NavAgent::OnDisable() {
    if (auto* nav = world().Service<NavSystem>()) nav->Remove(*this);
}

bool NavAgent::SetDestination(glm::vec3 target) {
    destination_ = target;
    wantsPath_ = true;
    NavAgents* agents = Placed();
    return agents && agents->SetDestination(id_, target);
}

void NavAgent::ResetPath() {
    wantsPath_ = false;
    if (NavAgents* agents = Placed()) agents->ResetPath(id_);
}

void NavAgent::SetStopped(bool stopped) {
    stopped_ = stopped;
    if (NavAgents* agents = Placed()) agents->SetStopped(id_, stopped);
}

float NavAgent::remainingDistance() const {
    const NavAgents* agents = Placed();
    return agents ? agents->RemainingDistance(id_) : NavAgents::kNoPath;
}

bool NavAgent::hasPath() const {
    const NavAgents* agents = Placed();
    return agents && agents->HasPath(id_);
}

// Placement alone ends the wait: once placed this is false even if planning failed.
bool NavAgent::pathPending() const { return wantsPath_ && !Placed(); }

bool NavAgent::pathPartial() const {
    const NavAgents* agents = Placed();
    return agents && agents->PathPartial(id_);
}

glm::vec3 NavAgent::velocity() const {
    const NavAgents* agents = Placed();
    return agents ? agents->Velocity(id_) : glm::vec3(0.0f);
}

bool NavAgent::isOnNavMesh() const { return Placed() != nullptr; }

void NavAgent::Warp(glm::vec3 position) {
    wantsPath_ = false;
    NavAgents* agents = Placed();
    if (!agents) {
        transform().SetPosition(position);
        return;
    }
    agents->Warp(id_, position);
    // The agent may have been snapped onto the mesh, so its position is read back and used in
    // place of the requested point.
    written_ = agents->Position(id_);
    transform().SetPosition(written_);
}

}  // namespace sw
