/*
 * Turns scene markers into world-space shapes for the navmesh build and passes their lifecycle
 * events to the navigation service. The service is looked up at each call, and without one the
 * hooks do nothing.
 */
#include "engine/nav/NavComponents.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/World.h"
#include "engine/nav/NavSystem.h"

namespace sw {

SW_DEFINE_TYPE(NavWalkable)
SW_DEFINE_TYPE(NavObstacle)
SW_DEFINE_TYPE(NavMeshBuilder)

namespace {

// Turn about +y that takes +z to the object's forward on the ground plane.
float Yaw(const Transform& t) {
    const glm::vec3 f = t.forward();
    return std::atan2(f.x, f.z);
}

// True only for practically no rotation at all: a turn about y fails as well. The outer abs
// accepts both q and -q, which stand for the same rotation.
bool Upright(const Transform& t) {
    const glm::quat q = t.rotation();
    return std::abs(std::abs(q.w) - 1.0f) < 1e-6f;
}

}  // namespace

void NavWalkable::AddTo(NavMeshBuildInput& input) const {
    const Transform& t = transform();
    if (Upright(t)) {
        const glm::vec3 scale = t.lossyScale();
        // Taking the absolute value keeps the half extents positive under a mirroring scale.
        input.groundBoxes.push_back({t.position() + scale * center, glm::abs(scale * size) * 0.5f});
        return;
    }
    const glm::vec3 h = size * 0.5f;
    // Picks a corner of the top face by the signs of x and z; the face is then split along its a-c
    // diagonal.
    auto corner = [&](float sx, float sz) { return t.TransformPoint(center + glm::vec3(sx * h.x, h.y, sz * h.z)); };
    const glm::vec3 a = corner(-1, -1), b = corner(1, -1), c = corner(1, 1), d = corner(-1, 1);
    input.groundTriangles.push_back({a, b, c});
    input.groundTriangles.push_back({a, c, d});
}

void NavObstacle::AddTo(NavMeshBuildInput& input) const {
    const Transform& t = transform();
    const glm::vec3 scale = glm::abs(t.lossyScale());
    const glm::vec3 at = t.TransformPoint(center);
    if (shape == NavObstacleShape::Box) {
        input.obstacleBoxes.push_back({at, glm::abs(scale * size) * 0.5f, Yaw(t)});
    } else {
        // The larger horizontal scale keeps the footprint round: radius 0.5 under scale (2, 1, 3)
        // becomes 1.5.
        input.obstacleCylinders.push_back({at, std::abs(radius) * std::max(scale.x, scale.z),
                                           std::abs(height) * scale.y * 0.5f});
    }
}

void NavObstacle::OnEnable() {
    if (auto* nav = world().Service<NavSystem>()) nav->ObstaclesChanged();
}

void NavObstacle::OnDisable() {
    if (auto* nav = world().Service<NavSystem>()) nav->ObstaclesChanged();
}

void NavMeshBuilder::Awake() {
    if (auto* nav = world().Service<NavSystem>()) nav->RequestBuild(*this);
}

void NavMeshBuilder::Rebuild() {
    if (auto* nav = world().Service<NavSystem>()) {
        nav->RequestBuild(*this);
        // Asking for the mesh makes the requested build happen now instead of at its first use.
        nav->Mesh();
    }
}

void NavMeshBuilder::OnDestroy() {
    if (auto* nav = world().Service<NavSystem>()) nav->Forget(*this);
}

}  // namespace sw
