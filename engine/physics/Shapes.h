#pragma once
// Collider shapes placed in the world, and the exact tests between them. Spheres and
// capsules are a vertical segment plus a radius; boxes are upright boxes turned about y.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/PhysicsTypes.h"

namespace sw {

struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

struct WorldShape {
    ShapeType type = ShapeType::Sphere;
    glm::vec3 center{0.0f};
    // Sphere and capsule: radius around a vertical segment of half length `halfSegment`
    // (zero for a sphere).
    float radius = 0.0f;
    float halfSegment = 0.0f;
    // Box: half extents in its own frame, whose x and z axes are `axisX` and `axisZ` on the
    // ground plane (as (x, z) pairs) and whose y axis is the world's.
    glm::vec3 halfExtents{0.0f};
    glm::vec2 axisX{1.0f, 0.0f};
    glm::vec2 axisZ{0.0f, 1.0f};

    bool IsRound() const { return type != ShapeType::Box; }
    Aabb Bounds() const;
};

// Places a local collider shape with its object's pose.
//  - The centre offset is scaled and rotated with the object.
//  - Boxes keep the yaw of the rotation as their own frame. Any tilt left over is folded
//    into the half extents as the bounds of the tilted box in that frame: exact for upright
//    boxes and quarter turns, a little larger than the real box for other tilts.
//  - Spheres take the largest scale; capsules stay vertical, take the largest horizontal
//    scale for the radius and the vertical scale for the height.
WorldShape MakeWorldShape(const ColliderDesc& desc, const Pose& pose);

// True when the shapes share interior; shapes that only touch do not overlap.
bool ShapesOverlap(const WorldShape& a, const WorldShape& b);

// How far a round mover must move on the ground plane (x, z) to stop penetrating a solid.
// Only solids reaching the height range of the mover's segment block it (its centre height
// for a sphere), so floors under it and ceilings over it never push it sideways.
// Returns the depth (0 when not blocked) and sets `push` to the (x, z) displacement.
// `fallback` is the direction used when the centres coincide.
float GroundPenetration(const WorldShape& mover, const WorldShape& solid, glm::vec2 fallback,
                        glm::vec2& push);

}  // namespace sw
