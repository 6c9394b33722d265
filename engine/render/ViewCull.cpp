#include "engine/render/ViewCull.h"

#include <cmath>

namespace sw {

WorldBox TransformBox(const glm::vec3& lo, const glm::vec3& hi, const glm::mat4& world) {
    const glm::vec3 c = (lo + hi) * 0.5f, h = (hi - lo) * 0.5f;
    WorldBox b;
    b.centre = glm::vec3(world * glm::vec4(c, 1.0f));
    // Each world axis spans what the three turned and scaled local half axes reach along it.
    b.half = glm::abs(glm::vec3(world[0])) * h.x + glm::abs(glm::vec3(world[1])) * h.y +
             glm::abs(glm::vec3(world[2])) * h.z;
    return b;
}

Frustum Frustum::Of(const glm::mat4& m, float margin) {
    // Clip space keeps -w <= x, y, z <= w: each bound is a plane through the rows of m.
    const glm::vec4 row[4] = {{m[0][0], m[1][0], m[2][0], m[3][0]},
                              {m[0][1], m[1][1], m[2][1], m[3][1]},
                              {m[0][2], m[1][2], m[2][2], m[3][2]},
                              {m[0][3], m[1][3], m[2][3], m[3][3]}};
    Frustum f;
    for (int axis = 0; axis < 3; ++axis) {
        f.planes[2 * axis] = row[3] + row[axis];
        f.planes[2 * axis + 1] = row[3] - row[axis];
    }
    for (glm::vec4& p : f.planes) {
        const float len = glm::length(glm::vec3(p));
        if (len > 0.0f) p /= len;
        // Rounding in the matrices must never cut away something on the edge.
        p.w += margin + 1e-3f;
    }
    return f;
}

bool Frustum::Outside(const WorldBox& b) const {
    for (const glm::vec4& p : planes) {
        const glm::vec3 n(p);
        // The box's corner furthest along the plane's inward normal.
        if (glm::dot(n, b.centre) + glm::dot(glm::abs(n), b.half) + p.w < 0.0f) return true;
    }
    return false;
}

}  // namespace sw
