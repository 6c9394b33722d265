#pragma once
// A walkable navigation mesh built from ground shapes and obstacles, with the queries
// agents and characters need: nearest point, paths, and sliding along the surface.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace sw {

// Solid ground whose top face is walkable. A flat quad is a box with half height 0.
struct NavGroundBox {
    glm::vec3 center{0.0f};
    glm::vec3 halfExtents{0.5f};
};

// A ground triangle. Its winding does not matter: ground is always taken facing up.
struct NavGroundTriangle {
    glm::vec3 a{0.0f}, b{0.0f}, c{0.0f};
};

// An oriented box that agents walk around. yaw is in radians about +y.
struct NavObstacleBox {
    glm::vec3 center{0.0f};
    glm::vec3 halfExtents{0.5f};
    float yaw = 0.0f;
};

// An upright cylinder that agents walk around.
struct NavObstacleCylinder {
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    float halfHeight = 1.0f;
};

struct NavMeshBuildInput {
    std::vector<NavGroundBox> groundBoxes;
    std::vector<NavGroundTriangle> groundTriangles;
    std::vector<NavObstacleBox> obstacleBoxes;
    std::vector<NavObstacleCylinder> obstacleCylinders;
};

struct NavMeshSettings {
    float agentRadius = 0.4f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f;  // degrees
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
};

class NavMesh {
public:
    // Longest polygon corridor a single path query follows; farther targets give a
    // partial path towards them.
    static constexpr int kMaxPathPolys = 512;
    static constexpr int kMaxCorners = 256;

    // Builds a single-tile mesh. Returns null and fills *error (if given) on failure.
    static std::unique_ptr<NavMesh> Build(const NavMeshBuildInput& input, const NavMeshSettings& settings,
                                          std::string* error = nullptr);

    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // The closest point on the mesh within `extents` (half sizes) of p.
    bool FindNearestPoint(glm::vec3 p, glm::vec3& out, glm::vec3 extents = {2.0f, 4.0f, 2.0f});

    // Corner points from the start (snapped onto the mesh) to the target. When the
    // target cannot be reached, the path ends at the reachable point closest to it.
    // False (and no corners) when either end is not near the mesh.
    bool FindPath(glm::vec3 from, glm::vec3 to, std::vector<glm::vec3>& corners);
    // Same, also telling whether the path stops short of the target.
    bool FindPath(glm::vec3 from, glm::vec3 to, std::vector<glm::vec3>& corners, bool& partial);

    static float PathLength(const std::vector<glm::vec3>& corners);

    // Where a character at `from` ends up trying to move to `to`: slides along the
    // mesh edges instead of leaving the mesh. Returns `to` when `from` is not near it.
    glm::vec3 MoveAlongSurface(glm::vec3 from, glm::vec3 to);

    int PolyCount() const { return polyCount_; }
    // The box the mesh was built in: the walkable ground's bounds.
    glm::vec3 BoundsMin() const { return boundsMin_; }
    glm::vec3 BoundsMax() const { return boundsMax_; }
    const dtNavMesh* Detour() const { return mesh_; }

private:
    NavMesh() = default;
    std::uint32_t NearestPoly(glm::vec3 p, glm::vec3 extents, glm::vec3& nearest) const;

    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;
    int polyCount_ = 0;
    glm::vec3 boundsMin_{0.0f}, boundsMax_{0.0f};

    // Query scratch, kept so path queries never allocate.
    std::array<std::uint32_t, kMaxPathPolys> pathPolys_{};
    std::array<float, kMaxCorners * 3> straight_{};
};

}  // namespace sw
