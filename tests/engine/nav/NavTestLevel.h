#pragma once
// Small levels shared by the navigation tests.
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/nav/NavMesh.h"

namespace sw::navtest {

// A flat ground slab whose top is at y = 0.
inline NavGroundBox Ground(float cx, float cz, float halfX, float halfZ) {
    return {{cx, -0.5f, cz}, {halfX, 0.5f, halfZ}};
}

inline NavMeshBuildInput FlatLevel(float halfX = 10.0f, float halfZ = 10.0f) {
    NavMeshBuildInput in;
    in.groundBoxes.push_back(Ground(0.0f, 0.0f, halfX, halfZ));
    return in;
}

// Distance (on the ground plane) from p to the footprint of the obstacle; negative inside.
inline float Clearance(const NavObstacleBox& o, glm::vec3 p) {
    const float dx = p.x - o.center.x, dz = p.z - o.center.z;
    const float c = std::cos(o.yaw), s = std::sin(o.yaw);
    const float lx = std::abs(dx * c - dz * s) - o.halfExtents.x;
    const float lz = std::abs(dx * s + dz * c) - o.halfExtents.z;
    if (lx <= 0.0f && lz <= 0.0f) return std::max(lx, lz);
    return std::hypot(std::max(lx, 0.0f), std::max(lz, 0.0f));
}

inline float Clearance(const NavObstacleCylinder& o, glm::vec3 p) {
    return std::hypot(p.x - o.center.x, p.z - o.center.z) - o.radius;
}

}  // namespace sw::navtest
