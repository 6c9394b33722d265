/*
 * Keeps agents in reusable slots and walks them along corner lists planned by the mesh. Planning
 * sets the corners, the next corner and the remaining length together; Update then spends each
 * step's travel distance along those corners and measures the remaining length again, which
 * decides braking and arrival in the following step. Ids are resolved through Get, so a stale one
 * makes a setter do nothing and a getter return a neutral value.
 */
#include "engine/nav/NavAgents.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/vec2.hpp>

#include "engine/nav/NavMesh.h"

namespace sw {

namespace {

// Closer than this to the end of its path an agent counts as there.
constexpr float kArriveEpsilon = 1e-3f;
// Braking towards the stopping distance never goes slower than this, so agents
// actually get there instead of creeping ever closer.
constexpr float kCreepSpeed = 0.25f;

// Brings an angle into the range from -pi up to pi. fmod keeps the sign of its first argument,
// hence the extra turn for negatives: -270 degrees gives -90, then 270, and returns 90.
float WrapAngle(float a) {
    a = std::fmod(a + glm::pi<float>(), glm::two_pi<float>());
    if (a < 0.0f) a += glm::two_pi<float>();
    return a - glm::pi<float>();
}

// Returned by reference for ids that name no agent, so both must outlive the call.
const NavAgentParams kDefaultParams{};
const std::vector<glm::vec3> kNoCorners;

}  // namespace

NavAgents::NavAgents(NavMesh& mesh) : mesh_(&mesh) {}

// The generation check keeps an id held after Destroy from reaching the agent that later takes the
// slot. The pointer is only good until Create grows the vector.
NavAgents::Agent* NavAgents::Get(NavAgentId id) {
    if (id.index >= agents_.size()) return nullptr;
    Agent& a = agents_[id.index];
    return a.alive && a.generation == id.generation ? &a : nullptr;
}

const NavAgents::Agent* NavAgents::Get(NavAgentId id) const {
    return const_cast<NavAgents*>(this)->Get(id);
}

bool NavAgents::IsValid(NavAgentId id) const { return Get(id) != nullptr; }

NavAgentId NavAgents::Create(glm::vec3 position, const NavAgentParams& params) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(agents_.size());
        agents_.emplace_back();
    }
    Agent& a = agents_[index];
    // The corner buffer and the generation are carried across the reset: the first keeps its
    // memory, the second keeps ids of the slot's former agent invalid.
    std::vector<glm::vec3> corners = std::move(a.corners);
    const std::uint32_t generation = a.generation;
    a = Agent{};
    a.generation = generation;
    a.corners = std::move(corners);
    // Room for the corners of any ordinary path from the start, so that a longer path
    // than the agent walked before does not allocate in the middle of play.
    a.corners.reserve(kCornerReserve);
    a.alive = true;
    a.params = params;
    a.position = position;
    a.destination = position;
    SnapToMesh(a);
    ++liveCount_;
    return {index, generation};
}

void NavAgents::Destroy(NavAgentId id) {
    Agent* a = Get(id);
    if (!a) return;
    a->alive = false;
    a->corners.clear();
    // Outstanding ids become invalid here. Wrapping round skips 0, which is reserved for default
    // ids.
    if (++a->generation == 0) a->generation = 1;
    free_.push_back(id.index);
    --liveCount_;
}

const NavAgentParams& NavAgents::Params(NavAgentId id) const {
    const Agent* a = Get(id);
    return a ? a->params : kDefaultParams;
}

void NavAgents::SetParams(NavAgentId id, const NavAgentParams& params) {
    if (Agent* a = Get(id)) a->params = params;
}

// When the mesh finds no point, the position stays as it was.
void NavAgents::SnapToMesh(Agent& a) {
    glm::vec3 onMesh;
    if (mesh_->FindNearestPoint(a.position, onMesh)) a.position = onMesh;
}

void NavAgents::ClearPath(Agent& a) {
    a.hasPath = false;
    a.partial = false;
    a.corners.clear();
    a.next = 0;
    a.remaining = kNoPath;
}

// Leaves the speed alone, so a new destination given on the move doesn't restart the agent from
// rest. On failure the old path is gone too, and the next Step halts the agent.
bool NavAgents::Plan(Agent& a) {
    bool partial = false;
    if (!mesh_->FindPath(a.position, a.destination, a.corners, partial)) {
        ClearPath(a);
        return false;
    }
    a.hasPath = true;
    a.partial = partial;
    a.next = 1;  // corners[0] is where the agent stands
    a.remaining = Remaining(a);
    return true;
}

bool NavAgents::SetDestination(NavAgentId id, glm::vec3 destination) {
    Agent* a = Get(id);
    if (!a) return false;
    a->destination = destination;
    return Plan(*a);
}

void NavAgents::ResetPath(NavAgentId id) {
    if (Agent* a = Get(id)) {
        ClearPath(*a);
        a->speed = 0.0f;
        a->velocity = glm::vec3(0.0f);
    }
}

// Adds the straight line to the next corner to the segments after it: 1 m to the corner and a last
// segment of 3 m give 4. With every corner passed it is 0.
float NavAgents::Remaining(const Agent& a) {
    if (!a.hasPath) return kNoPath;
    const int count = static_cast<int>(a.corners.size());
    if (a.next >= count) return 0.0f;
    float length = glm::distance(a.position, a.corners[a.next]);
    for (int i = a.next + 1; i < count; ++i) length += glm::distance(a.corners[i - 1], a.corners[i]);
    return length;
}

void NavAgents::Update(float dt) {
    // Written as a negation so that a NaN step is turned away along with zero and negative ones.
    if (!(dt > 0.0f)) return;
    for (Agent& a : agents_) {
        if (a.alive && a.enabled && !a.stopped) Step(a, dt);
    }
}

void NavAgents::Step(Agent& a, float dt) {
    const NavAgentParams& p = a.params;
    const float stopping = std::max(p.stoppingDistance, 0.0f);
    auto halt = [&a] {
        a.speed = 0.0f;
        a.velocity = glm::vec3(0.0f);
    };
    // The epsilon ends the walk when the stopping distance is 0, where the second test can't
    // succeed.
    auto arrived = [stopping](float remaining) { return remaining <= kArriveEpsilon || remaining < stopping; };

    if (!a.hasPath || arrived(a.remaining)) return halt();

    // Speed up to top speed, but no faster than lets the agent brake to rest at the
    // stopping distance.
    const float top = std::max(p.speed, 0.0f);
    float target = top;
    if (p.acceleration > 0.0f) {
        // The speed from which constant braking ends exactly at the stopping distance, v =
        // sqrt(2ad). At 8 m/s^2, 0.25 m before it allows 2 m/s, while 1 m allows 4, which a top
        // speed of 3.5 caps.
        const float brake = std::sqrt(2.0f * p.acceleration * std::max(a.remaining - stopping, 0.0f));
        target = std::min(top, std::max(brake, std::min(kCreepSpeed, top)));
        const float change = p.acceleration * dt;
        a.speed = a.speed < target ? std::min(target, a.speed + change) : std::max(target, a.speed - change);
    } else {
        a.speed = target;
    }

    float left = std::min(a.speed * dt, a.remaining);
    glm::vec3 heading(0.0f);
    const int count = static_cast<int>(a.corners.size());
    // One step may pass several corners: with 0.5 m to travel and a corner 0.2 m away, the agent
    // lands on it and spends 0.3 m on the next segment. Tiny segments keep the previous heading,
    // which avoids dividing by almost zero.
    while (a.next < count) {
        const glm::vec3 delta = a.corners[a.next] - a.position;
        const float length = glm::length(delta);
        if (length > 1e-6f) heading = delta / length;
        if (length > left) {
            a.position += heading * left;
            break;
        }
        a.position = a.corners[a.next];
        left -= length;
        ++a.next;
    }
    a.remaining = Remaining(a);
    if (arrived(a.remaining)) {
        halt();
    } else {
        a.velocity = heading * a.speed;
    }

    // Turn towards the direction of travel at the angular speed.
    const glm::vec2 flat(heading.x, heading.z);
    if (glm::dot(flat, flat) > 1e-8f && p.angularSpeed > 0.0f) {
        // x comes first so that yaw 0 faces +z and a heading along +x gives 90 degrees.
        const float want = std::atan2(flat.x, flat.y);
        // Wrapping picks the shorter way round: from 170 to -170 degrees is a turn of +20, not
        // -340. At 120 degrees per second, a 0.02 s step then covers at most 2.4 of it.
        const float diff = WrapAngle(want - a.yaw);
        const float maxTurn = glm::radians(p.angularSpeed) * dt;
        a.yaw = WrapAngle(a.yaw + std::clamp(diff, -maxTurn, maxTurn));
    }
}

void NavAgents::Warp(NavAgentId id, glm::vec3 position) {
    Agent* a = Get(id);
    if (!a) return;
    a->position = position;
    if (a->enabled) SnapToMesh(*a);
    ClearPath(*a);
    a->speed = 0.0f;
    a->velocity = glm::vec3(0.0f);
}

void NavAgents::SetEnabled(NavAgentId id, bool enabled) {
    Agent* a = Get(id);
    // Enabling an agent that is already enabled changes nothing, so its stop flag survives.
    if (!a || a->enabled == enabled) return;
    a->enabled = enabled;
    a->speed = 0.0f;
    a->velocity = glm::vec3(0.0f);
    if (enabled) {
        a->stopped = false;
        SnapToMesh(*a);
        // The kept corners start where the agent stood when they were planned, so the path is
        // planned again from the snapped position.
        if (a->hasPath) Plan(*a);
    }
}

bool NavAgents::IsEnabled(NavAgentId id) const {
    const Agent* a = Get(id);
    return a && a->enabled;
}

void NavAgents::SetStopped(NavAgentId id, bool stopped) {
    Agent* a = Get(id);
    if (!a) return;
    a->stopped = stopped;
    if (stopped) {
        a->speed = 0.0f;
        a->velocity = glm::vec3(0.0f);
    }
}

bool NavAgents::IsStopped(NavAgentId id) const {
    const Agent* a = Get(id);
    return a && a->stopped;
}

glm::vec3 NavAgents::Position(NavAgentId id) const {
    const Agent* a = Get(id);
    return a ? a->position : glm::vec3(0.0f);
}

glm::vec3 NavAgents::Velocity(NavAgentId id) const {
    const Agent* a = Get(id);
    return a ? a->velocity : glm::vec3(0.0f);
}

float NavAgents::Yaw(NavAgentId id) const {
    const Agent* a = Get(id);
    return a ? a->yaw : 0.0f;
}

void NavAgents::SetYaw(NavAgentId id, float yawRadians) {
    if (Agent* a = Get(id)) a->yaw = WrapAngle(yawRadians);
}

glm::quat NavAgents::Rotation(NavAgentId id) const {
    return glm::angleAxis(Yaw(id), glm::vec3(0.0f, 1.0f, 0.0f));
}

float NavAgents::RemainingDistance(NavAgentId id) const {
    const Agent* a = Get(id);
    return a ? a->remaining : kNoPath;
}

bool NavAgents::HasPath(NavAgentId id) const {
    const Agent* a = Get(id);
    return a && a->hasPath;
}

bool NavAgents::PathPending(NavAgentId) const { return false; }

bool NavAgents::PathPartial(NavAgentId id) const {
    const Agent* a = Get(id);
    return a && a->partial;
}

const std::vector<glm::vec3>& NavAgents::Corners(NavAgentId id) const {
    const Agent* a = Get(id);
    return a ? a->corners : kNoCorners;
}

// Equals the number of corners once the last is reached, and is 0 without a path, so compare it
// with the size of Corners before indexing.
int NavAgents::NextCorner(NavAgentId id) const {
    const Agent* a = Get(id);
    return a ? a->next : 0;
}

}  // namespace sw
