/*
 * Turns a collider description and a pose into a world shape, then answers overlap and push-out
 * questions about such shapes using arithmetic alone, with no state kept between calls. Each test
 * splits the problem into height (y) and the ground plane (x, z), which works because round shapes
 * stay vertical and boxes turn only about y. The tests rely on MakeWorldShape having left axisX
 * and axisZ unit length and perpendicular, since they project onto them without dividing by a
 * length.
 */
#include "engine/physics/Shapes.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace sw {
namespace {

// Distance between the intervals [c1 - h1, c1 + h1] and [c2 - h2, c2 + h2] (0 when they meet).
float IntervalGap(float c1, float h1, float c2, float h2) {
    // Overlapping intervals give a negative difference, which the clamp turns into 0. Centres 0
    // and 3 with half lengths 1 and 1 leave a gap of 1.
    return std::max(std::fabs(c1 - c2) - h1 - h2, 0.0f);
}

glm::vec2 Flat(glm::vec3 v) { return {v.x, v.z}; }

bool RoundRound(const WorldShape& a, const WorldShape& b) {
    const float gy = IntervalGap(a.center.y, a.halfSegment, b.center.y, b.halfSegment);
    const glm::vec2 d = Flat(a.center - b.center);
    const float r = a.radius + b.radius;
    // Compares squares to avoid a root; the strict test keeps shapes that merely touch apart.
    return glm::dot(d, d) + gy * gy < r * r;
}

bool RoundBox(const WorldShape& round, const WorldShape& box) {
    // The offset is projected onto the box's axes, so the box can be treated as axis-aligned and
    // centred on the origin.
    const glm::vec3 d = round.center - box.center;
    const float lx = glm::dot(Flat(d), box.axisX);
    const float lz = glm::dot(Flat(d), box.axisZ);
    const float gx = std::max(std::fabs(lx) - box.halfExtents.x, 0.0f);
    const float gz = std::max(std::fabs(lz) - box.halfExtents.z, 0.0f);
    const float gy = IntervalGap(d.y, round.halfSegment, 0.0f, box.halfExtents.y);
    return gx * gx + gy * gy + gz * gz < round.radius * round.radius;
}

// Half width of a box's footprint seen along the ground direction n.
float FootprintRadius(const WorldShape& box, glm::vec2 n) {
    // The projections of both half extents add up: a square with half extents of 1 seen along its
    // diagonal gives about 1.414.
    return box.halfExtents.x * std::fabs(glm::dot(box.axisX, n)) +
           box.halfExtents.z * std::fabs(glm::dot(box.axisZ, n));
}

bool BoxBox(const WorldShape& a, const WorldShape& b) {
    if (std::fabs(a.center.y - b.center.y) >= a.halfExtents.y + b.halfExtents.y) return false;
    // Separating axes of two rectangles on the ground plane: their four edge normals.
    const glm::vec2 d = Flat(a.center - b.center);
    // One axis with no shared interior is enough to prove the boxes apart; overlap needs all four
    // to fail.
    for (glm::vec2 n : {a.axisX, a.axisZ, b.axisX, b.axisZ}) {
        if (std::fabs(glm::dot(d, n)) >= FootprintRadius(a, n) + FootprintRadius(b, n)) {
            return false;
        }
    }
    return true;
}

glm::quat SafeRotation(glm::quat q) {
    const float len2 = glm::dot(q, q);
    // The negated comparison also catches NaN, so a zero or NaN quaternion becomes the identity
    // instead of spreading through the shape.
    if (!(len2 > 1e-12f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return q / std::sqrt(len2);
}

}  // namespace

Aabb WorldShape::Bounds() const {
    glm::vec3 e;
    if (IsRound()) {
        e = {radius, halfSegment + radius, radius};
    } else {
        // The second component of an axis pair is world z, which is why e.z reads axisX.y and
        // axisZ.y.
        e.x = std::fabs(axisX.x) * halfExtents.x + std::fabs(axisZ.x) * halfExtents.z;
        e.y = halfExtents.y;
        e.z = std::fabs(axisX.y) * halfExtents.x + std::fabs(axisZ.y) * halfExtents.z;
    }
    return {center - e, center + e};
}

WorldShape MakeWorldShape(const ColliderDesc& desc, const Pose& pose) {
    WorldShape s;
    s.type = desc.shape;
    const glm::quat q = SafeRotation(pose.rotation);
    const glm::vec3 absScale = glm::abs(pose.scale);
    // The offset uses the signed scale, so a mirrored object mirrors its collider's position,
    // while sizes below use absolute values and stay non-negative.
    s.center = pose.position + q * (pose.scale * desc.center);

    switch (desc.shape) {
    case ShapeType::Sphere:
        s.radius = desc.radius * std::max({absScale.x, absScale.y, absScale.z});
        break;
    case ShapeType::Capsule: {
        s.radius = desc.radius * std::max(absScale.x, absScale.z);
        const float height = desc.height * absScale.y;
        // The height includes both caps. Height 2 and radius 0.5 leave a half segment of 0.5; a
        // capsule wider than it is tall clamps to 0 and acts as a sphere.
        s.halfSegment = std::max(0.5f * height - s.radius, 0.0f);
        break;
    }
    case ShapeType::Box: {
        const glm::mat3 r = glm::mat3_cast(q);
        // The box's frame on the ground: its local x axis flattened, or, when that axis
        // points straight up or down, its local z axis.
        glm::vec2 ax = Flat(r[0]);
        glm::vec2 az;
        const float len = glm::length(ax);
        if (len > 1e-4f) {
            ax /= len;
            az = {-ax.y, ax.x};
        } else {
            az = glm::normalize(Flat(r[2]));
            // Inverse of the quarter turn used in the other branch, so both produce axes of the
            // same handedness.
            ax = {az.y, -az.x};
        }
        const glm::vec3 frame[3] = {{ax.x, 0.0f, ax.y}, {0.0f, 1.0f, 0.0f}, {az.x, 0.0f, az.y}};
        const glm::vec3 half = 0.5f * absScale * desc.size;
        for (int i = 0; i < 3; ++i) {
            float e = 0.0f;
            // Sums how far each rotated half edge reaches along this frame axis. A cube of size 2
            // tilted 45 degrees about z gets half extents of about 1.414, 1.414 and 1.
            for (int j = 0; j < 3; ++j) e += std::fabs(glm::dot(r[j], frame[i])) * half[j];
            s.halfExtents[i] = e;
        }
        s.axisX = ax;
        s.axisZ = az;
        break;
    }
    }
    return s;
}

bool ShapesOverlap(const WorldShape& a, const WorldShape& b) {
    if (a.IsRound() && b.IsRound()) return RoundRound(a, b);
    if (a.IsRound()) return RoundBox(a, b);
    // RoundBox expects the round shape first; overlap is symmetric, so swapping the arguments
    // doesn't change the answer.
    if (b.IsRound()) return RoundBox(b, a);
    return BoxBox(a, b);
}

float GroundPenetration(const WorldShape& mover, const WorldShape& solid, glm::vec2 fallback,
                        glm::vec2& push) {
    push = {0.0f, 0.0f};
    const float solidHalfHeight =
        solid.IsRound() ? solid.halfSegment + solid.radius : solid.halfExtents.y;
    if (std::fabs(mover.center.y - solid.center.y) > mover.halfSegment + solidHalfHeight) {
        return 0.0f;
    }
    const glm::vec2 d = Flat(mover.center - solid.center);
    const float r = mover.radius;

    if (solid.IsRound()) {
        const float need = r + solid.radius;
        const float dist2 = glm::dot(d, d);
        if (dist2 >= need * need) return 0.0f;
        const float dist = std::sqrt(dist2);
        // Dividing by a near-zero distance would give a useless direction. The fallback must be
        // unit length for the push to match the returned depth.
        const glm::vec2 dir = dist > 1e-6f ? d / dist : fallback;
        push = dir * (need - dist);
        return need - dist;
    }

    const float lx = glm::dot(d, solid.axisX);
    const float lz = glm::dot(d, solid.axisZ);
    const float hx = solid.halfExtents.x;
    const float hz = solid.halfExtents.z;
    if (std::fabs(lx) <= hx && std::fabs(lz) <= hz) {
        // Centre inside the footprint: leave through the nearest side.
        const float px = hx - std::fabs(lx);
        const float pz = hz - std::fabs(lz);
        if (px <= pz) {
            // The mover must clear the side by its whole radius. With hx 2, lx 1.5 and r 0.5, px
            // is 0.5 and the push is 1, putting the centre at 2.5. A centre exactly in the middle
            // leaves on the positive side.
            push = solid.axisX * ((lx >= 0.0f ? 1.0f : -1.0f) * (px + r));
            return px + r;
        }
        push = solid.axisZ * ((lz >= 0.0f ? 1.0f : -1.0f) * (pz + r));
        return pz + r;
    }
    const glm::vec2 local{lx, lz};
    // Clamping finds the nearest footprint point, so diff points straight out from a side or
    // diagonally off a corner. It is nonzero because centres inside the footprint have already
    // returned.
    const glm::vec2 diff = local - glm::clamp(local, glm::vec2(-hx, -hz), glm::vec2(hx, hz));
    const float dist2 = glm::dot(diff, diff);
    if (dist2 >= r * r) return 0.0f;
    const float dist = std::sqrt(dist2);
    const glm::vec2 localPush = diff * ((r - dist) / dist);
    // The push was computed in the box's frame and is turned back to world x and z here.
    push = solid.axisX * localPush.x + solid.axisZ * localPush.y;
    return r - dist;
}

}  // namespace sw
