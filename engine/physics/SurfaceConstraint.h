#pragma once
// Keeps character bodies on walkable ground. The physics service knows nothing of how the
// ground is described: navigation installs one of these on it (PhysicsSystem::SetSurface),
// and without one a character moves freely on the ground plane.
#include <glm/vec3.hpp>

namespace sw {

class SurfaceConstraint {
public:
    virtual ~SurfaceConstraint() = default;
    // Whether there is a surface to stay on right now (a scene may have none yet).
    virtual bool HasSurface() = 0;
    // Where a move from `from` toward `to` ends on the surface, sliding along its edges.
    // Only the ground plane (x, z) is bounded; the caller keeps its own height.
    virtual glm::vec3 MoveAlongSurface(glm::vec3 from, glm::vec3 to) = 0;
};

}  // namespace sw
