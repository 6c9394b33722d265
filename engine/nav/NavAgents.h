#pragma once
// A set of agents walking paths on one NavMesh: each agent plans a path when given a
// destination, then accelerates along it, brakes to stop near the end and turns to face
// where it goes. Agents are addressed by ids with generations, never by pointer.
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace sw {

class NavMesh;

// generation 0 is never handed out, so a default id is always invalid.
struct NavAgentId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(NavAgentId, NavAgentId) = default;
};

struct NavAgentParams {
    float speed = 3.5f;              // top speed, m/s
    float acceleration = 8.0f;       // m/s^2, for speeding up and braking; <= 0 changes speed at once
    float angularSpeed = 120.0f;     // deg/s for turning to face the direction of travel
    float stoppingDistance = 0.0f;   // the agent stops once this close to the end of its path
};

class NavAgents {
public:
    static constexpr float kNoPath = std::numeric_limits<float>::infinity();

    // The mesh must outlive the agents.
    explicit NavAgents(NavMesh& mesh);

    // A new enabled agent, placed at the nearest point on the mesh.
    NavAgentId Create(glm::vec3 position, const NavAgentParams& params = {});
    void Destroy(NavAgentId id);
    bool IsValid(NavAgentId id) const;
    int Count() const { return liveCount_; }

    const NavAgentParams& Params(NavAgentId id) const;
    void SetParams(NavAgentId id, const NavAgentParams& params);

    // Plans a path at once. Afterwards RemainingDistance is that path's length. When the
    // destination can't be reached the path ends at the reachable point closest to it
    // (PathPartial). When no path can be planned at all (the agent or the destination is
    // off the mesh) the agent has no path, RemainingDistance is kNoPath and this
    // returns false.
    bool SetDestination(NavAgentId id, glm::vec3 destination);
    // Drops the path; the agent stands still.
    void ResetPath(NavAgentId id);

    // Moves every enabled agent that is not stopped.
    void Update(float dt);

    // Enabled agents are moved onto the nearest point of the mesh; disabled ones are
    // placed as given and snapped when enabled again. The path is dropped either way.
    void Warp(NavAgentId id, glm::vec3 position);

    // Enabling a disabled agent snaps it onto the mesh, clears its stop flag and
    // re-plans its path if it had one. A disabled agent keeps still.
    void SetEnabled(NavAgentId id, bool enabled);
    bool IsEnabled(NavAgentId id) const;

    // A stopped agent halts where it is and keeps its path; Resume walks on.
    void SetStopped(NavAgentId id, bool stopped);
    void Stop(NavAgentId id) { SetStopped(id, true); }
    void Resume(NavAgentId id) { SetStopped(id, false); }
    bool IsStopped(NavAgentId id) const;

    glm::vec3 Position(NavAgentId id) const;
    glm::vec3 Velocity(NavAgentId id) const;
    // Facing as a turn about +y; 0 faces +z.
    float Yaw(NavAgentId id) const;
    void SetYaw(NavAgentId id, float yawRadians);
    glm::quat Rotation(NavAgentId id) const;

    // Path length still to go from the agent's position; kNoPath without a path.
    float RemainingDistance(NavAgentId id) const;
    bool HasPath(NavAgentId id) const;
    // Paths are planned inside SetDestination, so this is always false; kept so callers
    // can be written for planning that spreads over frames.
    bool PathPending(NavAgentId id) const;
    bool PathPartial(NavAgentId id) const;
    // The corners of the current path from the start; the agent is heading to
    // corners[NextCorner]. The reference is valid until the next Create.
    const std::vector<glm::vec3>& Corners(NavAgentId id) const;
    int NextCorner(NavAgentId id) const;

private:
    static constexpr size_t kCornerReserve = 32;
    struct Agent {
        std::uint32_t generation = 1;
        bool alive = false;
        bool enabled = true;
        bool stopped = false;
        bool hasPath = false;
        bool partial = false;
        NavAgentParams params;
        glm::vec3 position{0.0f};
        glm::vec3 destination{0.0f};
        glm::vec3 velocity{0.0f};
        float speed = 0.0f;
        float yaw = 0.0f;
        float remaining = kNoPath;
        std::vector<glm::vec3> corners;  // capacity kept across paths and reuse of the slot
        int next = 0;
    };

    Agent* Get(NavAgentId id);
    const Agent* Get(NavAgentId id) const;
    void SnapToMesh(Agent& a);
    bool Plan(Agent& a);
    void ClearPath(Agent& a);
    void Step(Agent& a, float dt);
    static float Remaining(const Agent& a);

    NavMesh* mesh_;
    std::vector<Agent> agents_;
    std::vector<std::uint32_t> free_;
    int liveCount_ = 0;
};

}  // namespace sw
