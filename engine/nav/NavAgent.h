#pragma once
// Walks its object along navmesh paths: give it a destination and it plans a path at
// once, accelerates along it and brakes to stop within its stopping distance, turning
// to face where it goes. The navigation service moves it in every physics step and
// writes its position and facing to the transform.
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgents.h"

namespace sw {

class NavSystem;

class NavAgent : public Behaviour {
    SW_TYPE(NavAgent)
public:
    // Read every step, so changes apply at once.
    float speed = 3.5f;
    float acceleration = 8.0f;
    float angularSpeed = 120.0f;  // degrees per second
    float stoppingDistance = 0.0f;

    // Plans the path now; afterwards remainingDistance() is its length. An unreachable
    // destination gives a path to the reachable point closest to it. False when no path
    // can be planned (off the mesh, no mesh, agent disabled); the destination is kept and
    // planned again when the agent is next placed on a mesh.
    bool SetDestination(glm::vec3 target);
    glm::vec3 destination() const { return destination_; }
    // Drops the path; the agent stands.
    void ResetPath();

    // A stopped agent halts and keeps its path.
    bool isStopped() const { return stopped_; }
    void SetStopped(bool stopped);

    // Path length still to go; infinite while no path is known, never 0 for one.
    float remainingDistance() const;
    bool hasPath() const;
    // True while a destination waits for the agent to be placed on a mesh.
    bool pathPending() const;
    bool pathPartial() const;
    glm::vec3 velocity() const;
    // Placed on the mesh (enabled, with a mesh to stand on).
    bool isOnNavMesh() const;

    // Moves the object (and the agent, snapped onto the mesh) there; drops the path.
    void Warp(glm::vec3 position);

    NavAgentParams Params() const { return {speed, acceleration, angularSpeed, stoppingDistance}; }

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(Schema<NavAgent>& s) {
        s.Field("speed", &NavAgent::speed)
            .Field("acceleration", &NavAgent::acceleration)
            .Field("angularSpeed", &NavAgent::angularSpeed)
            .Field("stoppingDistance", &NavAgent::stoppingDistance);
    }

private:
    ServiceRef<NavSystem> nav_;
    friend class NavSystem;
    // The service's agents when placed; may build the mesh on first use.
    NavAgents* Placed() const;

    glm::vec3 destination_{0.0f};
    bool wantsPath_ = false;
    bool stopped_ = false;
    NavAgentId id_{};
    uint32_t slot_ = UINT32_MAX;
    glm::vec3 written_{0.0f};  // the transform as last written by the service
    float writtenYaw_ = 0.0f;
};

}  // namespace sw
