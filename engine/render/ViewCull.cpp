#include "engine/render/ViewCull.h"

#include <cmath>

namespace sw {

WorldBox TransformBox(const glm::vec3& lo, const glm::vec3& hi, const glm::mat4& world) {
    const glm::vec3 c = (lo + hi) * 0.5f, h = (hi - lo) * 0.5f;
    const glm::vec3 x(world[0]), y(world[1]), z(world[2]);
    WorldBox b;
    b.centre = glm::vec3(world[3]) + x * c.x + y * c.y + z * c.z;
    // Each world axis spans what the three turned and scaled local half axes reach along it.
    b.half = glm::abs(x) * h.x + glm::abs(y) * h.y + glm::abs(z) * h.z;
    return b;
}

Frustum Frustum::Of(const glm::mat4& m, float margin) {
    // Clip space keeps -w <= x, y, z <= w: each bound is a plane through the rows of m.
    const glm::vec4 row[4] = {{m[0][0], m[1][0], m[2][0], m[3][0]},
                              {m[0][1], m[1][1], m[2][1], m[3][1]},
                              {m[0][2], m[1][2], m[2][2], m[3][2]},
                              {m[0][3], m[1][3], m[2][3], m[3][3]}};
    Frustum f;
    for (int i = 0; i < 6; ++i) {
        const int axis = i / 2;
        glm::vec4 p = i % 2 ? row[3] - row[axis] : row[3] + row[axis];
        const float len = glm::length(glm::vec3(p));
        if (len > 0.0f) p /= len;
        // Rounding in the matrices must never cut away something on the edge.
        p.w += margin + 1e-3f;
        f.nx[i] = p.x;
        f.ny[i] = p.y;
        f.nz[i] = p.z;
        f.w[i] = p.w;
        f.ax[i] = std::abs(p.x);
        f.ay[i] = std::abs(p.y);
        f.az[i] = std::abs(p.z);
    }
    return f;
}

}  // namespace sw
