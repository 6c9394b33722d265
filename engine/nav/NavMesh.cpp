/*
 * Builds a Detour navigation mesh from boxes and triangles and answers nearest-point, path and
 * surface-move queries on it. Build checks the input, gathers the ground into one triangle soup,
 * has Recast voxelise it, carves out obstacles, shrinks the walkable area by the agent's radius
 * and turns the resulting polygons into Detour data. A failing stage returns null with a reason.
 * The queries first find the polygon nearest a point. They share query_ and, for paths, the
 * buffers pathPolys_ and straight_, so calls on one NavMesh must not overlap.
 */
#include "engine/nav/NavMesh.h"

#include <cmath>
#include <type_traits>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include "engine/core/Log.h"

namespace sw {

// NearestPoly passes references on as std::uint32_t, which would cut off Detour's optional 64-bit
// references.
static_assert(std::is_same_v<dtPolyRef, std::uint32_t>, "polygon references are expected to be 32-bit");

namespace {

constexpr unsigned short kWalkableFlag = 1;
// Upper limit on the nodes of one search. A search that runs out gives the route to the best
// polygon reached, which FindPath reports as partial.
constexpr int kMaxSearchNodes = 2048;
// Detour accepts at most 6 vertices per polygon.
constexpr int kMaxVertsPerPoly = 6;
// Above this the level is almost certainly given in the wrong units.
constexpr long long kMaxGridCells = 4096LL * 4096LL;
// Half sizes of the search box: 2 to each side and 4 up and down, in world units.
const glm::vec3 kPathExtents{2.0f, 4.0f, 2.0f};

// Routes Recast's own messages to the log and keeps the last error for the caller.
class BuildContext : public rcContext {
public:
    std::string lastError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        std::string text(msg, static_cast<size_t>(len > 0 ? len : 0));
        if (category == RC_LOG_ERROR) {
            lastError = text;
            Log::Warning("navmesh build: " + text);
        }
    }
};

// Each Recast type has its own free function. Overload resolution picks the right one, so an early
// return in Build releases what was allocated so far.
struct RecastDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RecastPtr = std::unique_ptr<T, RecastDeleter>;

// Triangle soup handed to Recast, with one area id per triangle.
struct Soup {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;

    void Add(glm::vec3 a, glm::vec3 b, glm::vec3 c, unsigned char area) {
        const int base = static_cast<int>(verts.size() / 3);
        for (const glm::vec3& v : {a, b, c}) {
            verts.push_back(v.x);
            verts.push_back(v.y);
            verts.push_back(v.z);
        }
        tris.insert(tris.end(), {base, base + 1, base + 2});
        areas.push_back(area);
    }

    // Ground: wound so its normal points up, walkable when no steeper than the limit.
    void AddGround(glm::vec3 a, glm::vec3 b, glm::vec3 c, float minNormalY) {
        glm::vec3 n = glm::cross(b - a, c - a);
        if (n.y < 0.0f) {
            std::swap(b, c);
            n = -n;
        }
        const float len = glm::length(n);
        // n.y / len is the cosine of the slope. With a 45 degree limit minNormalY is about 0.707,
        // and a 60 degree face gives 0.5, so it is not walkable. The length test keeps a
        // degenerate triangle from dividing by zero.
        const bool walkable = len > 0.0f && n.y / len >= minNormalY;
        Add(a, b, c, walkable ? RC_WALKABLE_AREA : RC_NULL_AREA);
    }

    void AddBox(const NavGroundBox& box, float minNormalY) {
        const glm::vec3 h = glm::abs(box.halfExtents);
        const glm::vec3 lo = box.center - h;
        const glm::vec3 hi = box.center + h;
        auto corner = [&](int i) {
            return glm::vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        };
        AddGround(corner(2), corner(3), corner(6), minNormalY);
        AddGround(corner(3), corner(7), corner(6), minNormalY);
        if (h.y <= 0.0f) return;
        // Sides and bottom make the box solid so nothing walks underneath or through it.
        // Corner index bits: 1 = high x, 2 = high y, 4 = high z.
        static constexpr int kFaces[5][4] = {{0, 1, 5, 4}, {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        for (const auto& q : kFaces) {
            Add(corner(q[0]), corner(q[1]), corner(q[2]), RC_NULL_AREA);
            Add(corner(q[0]), corner(q[2]), corner(q[3]), RC_NULL_AREA);
        }
    }
};

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Returns an empty string for usable settings. The cell sizes are divisors later in Build, so zero
// must not pass. The slope test is negated as a whole so that NaN fails it too.
std::string CheckSettings(const NavMeshSettings& s) {
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    if (!positive(s.cellSize) || !positive(s.cellHeight)) return "cell size and cell height must be positive";
    if (!positive(s.agentHeight)) return "agent height must be positive";
    if (!std::isfinite(s.agentRadius) || s.agentRadius < 0.0f) return "agent radius must not be negative";
    if (!std::isfinite(s.agentMaxClimb) || s.agentMaxClimb < 0.0f) return "agent climb must not be negative";
    if (!(s.agentMaxSlope > 0.0f && s.agentMaxSlope < 90.0f)) return "agent slope must be between 0 and 90 degrees";
    return {};
}

}  // namespace

NavMesh::~NavMesh() {
    // The query holds a pointer to the mesh, so it goes first. Both free functions accept null.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

std::unique_ptr<NavMesh> NavMesh::Build(const NavMeshBuildInput& input, const NavMeshSettings& settings,
                                        std::string* error) {
    // Failures leave through here: the text goes to the caller's string if there is one, otherwise
    // to the log.
    auto fail = [error](const std::string& why) -> std::unique_ptr<NavMesh> {
        const std::string text = "navmesh build failed: " + why;
        if (error) {
            *error = text;
        } else {
            Log::Error(text);
        }
        return nullptr;
    };

    if (std::string bad = CheckSettings(settings); !bad.empty()) return fail(bad);
    if (input.groundBoxes.empty() && input.groundTriangles.empty()) return fail("no walkable ground given");

    const float minNormalY = std::cos(glm::radians(settings.agentMaxSlope));
    Soup soup;
    for (const NavGroundBox& box : input.groundBoxes) {
        if (!Finite(box.center) || !Finite(box.halfExtents)) return fail("ground box with a non-finite value");
        soup.AddBox(box, minNormalY);
    }
    for (const NavGroundTriangle& t : input.groundTriangles) {
        if (!Finite(t.a) || !Finite(t.b) || !Finite(t.c)) return fail("ground triangle with a non-finite value");
        soup.AddGround(t.a, t.b, t.c, minNormalY);
    }
    for (const NavObstacleBox& o : input.obstacleBoxes) {
        if (!Finite(o.center) || !Finite(o.halfExtents) || !std::isfinite(o.yaw)) {
            return fail("obstacle box with a non-finite value");
        }
    }
    for (const NavObstacleCylinder& o : input.obstacleCylinders) {
        if (!Finite(o.center) || !std::isfinite(o.radius) || !std::isfinite(o.halfHeight)) {
            return fail("obstacle cylinder with a non-finite value");
        }
    }

    const int nverts = static_cast<int>(soup.verts.size() / 3);
    const int ntris = static_cast<int>(soup.areas.size());

    rcConfig cfg{};
    cfg.cs = settings.cellSize;
    cfg.ch = settings.cellHeight;
    cfg.walkableSlopeAngle = settings.agentMaxSlope;
    // Recast counts these in cells. Height and radius round up and climb rounds down, so the agent
    // is not taken for smaller or more able than the settings say. With cells of 0.25, height 1.9
    // gives 8, climb 0.6 gives 2 and radius 0.6 gives 3.
    cfg.walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(settings.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Areas are in cells. At cell size 0.25, isolated patches under 64 cells, or 4 square units,
    // are dropped, and regions under 400 cells, or 25 square units, are merged into neighbours
    // where possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = kMaxVertsPerPoly;
    cfg.detailSampleDist = 6.0f * cfg.cs;
    cfg.detailSampleMaxError = 1.0f * cfg.ch;
    rcCalcBounds(soup.verts.data(), nverts, cfg.bmin, cfg.bmax);
    // Headroom above the highest ground so spans there keep their full clearance.
    cfg.bmax[1] += settings.agentHeight;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // The grid size is rounded to whole cells, so ground narrower than half a cell comes out as 0.
    if (cfg.width < 1 || cfg.height < 1) return fail("walkable ground has no area");
    // Widened before multiplying, because 70000 x 70000 cells would overflow a 32-bit int.
    if (static_cast<long long>(cfg.width) * cfg.height > kMaxGridCells) {
        return fail("level too large for the cell size (" + std::to_string(cfg.width) + " x " +
                    std::to_string(cfg.height) + " cells)");
    }

    BuildContext ctx;
    auto recastFail = [&](const char* step) {
        return fail(std::string(step) + (ctx.lastError.empty() ? "" : ": " + ctx.lastError));
    };

    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        return recastFail("heightfield");
    }
    // The climb serves as the merge threshold: where spans merge whose tops are that close, the
    // walkable area id wins, so the sides of a box do not erase the edge of its top.
    if (!rcRasterizeTriangles(&ctx, soup.verts.data(), nverts, soup.tris.data(), soup.areas.data(), ntris, *solid,
                              cfg.walkableClimb)) {
        return recastFail("rasterize");
    }
    // Order matters. The first filter makes low steps walkable again, so it could undo the other
    // two if it ran later. Those remove spans beside drops deeper than the climb and spans without
    // headroom for the agent.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        return recastFail("compact heightfield");
    }
    // The compact field holds its own copy of the spans, so the voxel grid's memory can go before
    // the remaining stages.
    solid.reset();

    // Obstacles are cut out before eroding, so the erosion also keeps agents a radius
    // away from them. Floors up to an agent height below an obstacle are blocked too:
    // the agent's body would hit it.
    for (const NavObstacleBox& o : input.obstacleBoxes) {
        const glm::vec3 h = glm::abs(o.halfExtents);
        const float c = std::cos(o.yaw), s = std::sin(o.yaw);
        float verts[4 * 3];
        const float local[4][2] = {{-h.x, -h.z}, {h.x, -h.z}, {h.x, h.z}, {-h.x, h.z}};
        // Turns the footprint about +y, in the same sense as the yaw NavObstacle::AddTo supplies:
        // at 90 degrees a corner at local (1, 2) lands at offset (2, -1).
        for (int i = 0; i < 4; ++i) {
            verts[i * 3 + 0] = o.center.x + local[i][0] * c + local[i][1] * s;
            verts[i * 3 + 1] = o.center.y;
            verts[i * 3 + 2] = o.center.z - local[i][0] * s + local[i][1] * c;
        }
        // With the centre at height 3, a half height of 0.5 and an agent 2 tall, floors from 0.5
        // to 3.5 are blocked.
        rcMarkConvexPolyArea(&ctx, verts, 4, o.center.y - h.y - settings.agentHeight, o.center.y + h.y,
                             RC_NULL_AREA, *chf);
    }
    for (const NavObstacleCylinder& o : input.obstacleCylinders) {
        const float halfHeight = std::abs(o.halfHeight);
        const float base[3] = {o.center.x, o.center.y - halfHeight - settings.agentHeight, o.center.z};
        // The base was lowered by the agent height, so the height grows by as much and the top
        // stays at the obstacle's own top.
        rcMarkCylinderArea(&ctx, base, std::abs(o.radius), 2.0f * halfHeight + settings.agentHeight, RC_NULL_AREA,
                           *chf);
    }

    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return recastFail("erode");
    if (!rcBuildDistanceField(&ctx, *chf)) return recastFail("distance field");
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return recastFail("regions");

    RecastPtr<rcContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
        return recastFail("contours");
    }
    RecastPtr<rcPolyMesh> poly(rcAllocPolyMesh());
    if (!poly || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly)) return recastFail("polygons");
    if (poly->npolys == 0) return fail("no walkable area is left (ground too small or too steep for the agent)");
    // Vertex indices are 16 bits wide, and 0xffff marks an unused slot.
    if (poly->nverts >= 0xffff) return fail("too many vertices for one mesh");

    RecastPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
    if (!detail ||
        !rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail)) {
        return recastFail("detail mesh");
    }

    // Recast puts a floor one cell height above the surface it rasterised; move the
    // mesh back down so that points on a flat floor lie on it.
    poly->bmin[1] -= cfg.ch;
    poly->bmax[1] -= cfg.ch;
    // Polygon vertices are stored in cells relative to bmin, so moving the bounds has already
    // moved them. Detail vertices are world positions and have to be lowered one by one.
    for (int i = 0; i < detail->nverts; ++i) detail->verts[i * 3 + 1] -= cfg.ch;

    for (int i = 0; i < poly->npolys; ++i) {
        // Recast leaves the flags to the caller. The filter set up below includes only
        // kWalkableFlag, so a polygon with flag 0 takes no part in queries.
        poly->flags[i] = poly->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
    }

    dtNavMeshCreateParams params{};
    params.verts = poly->verts;
    params.vertCount = poly->nverts;
    params.polys = poly->polys;
    params.polyAreas = poly->areas;
    params.polyFlags = poly->flags;
    params.polyCount = poly->npolys;
    params.nvp = poly->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // Unlike the cell counts in cfg, these are world units, so the settings go in unrounded.
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentMaxClimb;
    rcVcopy(params.bmin, poly->bmin);
    rcVcopy(params.bmax, poly->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("could not create Detour mesh data");

    // From here on a failed return destroys nav and with it the mesh and query made so far, but
    // data must be freed by hand until the mesh has taken it over.
    std::unique_ptr<NavMesh> nav(new NavMesh());
    nav->mesh_ = dtAllocNavMesh();
    if (!nav->mesh_) {
        dtFree(data);
        return fail("out of memory");
    }
    // On success the mesh owns `data` and frees it with the tile.
    if (dtStatusFailed(nav->mesh_->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail("could not initialise the Detour mesh");
    }
    nav->query_ = dtAllocNavMeshQuery();
    if (!nav->query_ || dtStatusFailed(nav->query_->init(nav->mesh_, kMaxSearchNodes))) {
        return fail("could not initialise the path query");
    }
    nav->filter_ = std::make_unique<dtQueryFilter>();
    nav->filter_->setIncludeFlags(kWalkableFlag);
    nav->polyCount_ = poly->npolys;
    nav->boundsMin_ = {cfg.bmin[0], cfg.bmin[1], cfg.bmin[2]};
    nav->boundsMax_ = {cfg.bmax[0], cfg.bmax[1], cfg.bmax[2]};
    return nav;
}

std::uint32_t NavMesh::NearestPoly(glm::vec3 p, glm::vec3 extents, glm::vec3& nearest) const {
    if (!Finite(p)) return 0;  // Detour quantises the query box; NaN would not survive that
    dtPolyRef ref = 0;
    const dtStatus status = query_->findNearestPoly(&p.x, &extents.x, filter_.get(), &ref, &nearest.x);
    // Detour also reports success when the box holds no polygon, with reference 0. So 0 stands for
    // nothing found, and nearest must not be read then.
    return dtStatusSucceed(status) ? ref : 0;
}

bool NavMesh::FindNearestPoint(glm::vec3 p, glm::vec3& out, glm::vec3 extents) {
    glm::vec3 nearest;
    if (NearestPoly(p, extents, nearest) == 0) return false;
    out = nearest;
    return true;
}

bool NavMesh::FindPath(glm::vec3 from, glm::vec3 to, std::vector<glm::vec3>& corners) {
    bool partial = false;
    return FindPath(from, to, corners, partial);
}

bool NavMesh::FindPath(glm::vec3 from, glm::vec3 to, std::vector<glm::vec3>& corners, bool& partial) {
    corners.clear();
    partial = false;
    glm::vec3 start, end;
    const dtPolyRef startRef = NearestPoly(from, kPathExtents, start);
    if (startRef == 0) return false;
    // A target deep inside a large obstacle can be farther from the mesh than the usual
    // search box; widen the search so it still leads to the closest walkable point.
    dtPolyRef endRef = 0;
    // Tries half widths of 2, 8 and 32 in turn. The vertical reach stays at 4, so the target is
    // not matched to a floor far above or below. A non-finite target fails all three.
    for (float widen = 1.0f; endRef == 0 && widen <= 16.0f; widen *= 4.0f) {
        endRef = NearestPoly(to, {kPathExtents.x * widen, kPathExtents.y, kPathExtents.z * widen}, end);
    }
    if (endRef == 0) return false;

    int polyCount = 0;
    // Gives a corridor of polygons, not points; findStraightPath below pulls it tight into
    // corners.
    dtStatus status = query_->findPath(startRef, endRef, &start.x, &end.x, filter_.get(), pathPolys_.data(),
                                       &polyCount, kMaxPathPolys);
    if (dtStatusFailed(status) || polyCount == 0) return false;
    glm::vec3 target = end;
    // An unreachable target, an exhausted node pool and a corridor longer than kMaxPathPolys all
    // show up this way.
    if (pathPolys_[polyCount - 1] != endRef) {
        // The corridor ends on the reachable polygon closest to the target.
        partial = true;
        if (dtStatusFailed(query_->closestPointOnPoly(pathPolys_[polyCount - 1], &end.x, &target.x, nullptr))) {
            return false;
        }
    }

    int cornerCount = 0;
    // The first corner is the snapped start, which NavAgents::Plan relies on when it heads for
    // corners[1].
    status = query_->findStraightPath(&start.x, &target.x, pathPolys_.data(), polyCount, straight_.data(), nullptr,
                                      nullptr, &cornerCount, kMaxCorners);
    if (dtStatusFailed(status) || cornerCount == 0) return false;
    // A route that fills straight_ is cut off there, so it may end short of the target.
    if (dtStatusDetail(status, DT_BUFFER_TOO_SMALL)) partial = true;
    for (int i = 0; i < cornerCount; ++i) {
        corners.emplace_back(straight_[i * 3], straight_[i * 3 + 1], straight_[i * 3 + 2]);
    }
    return true;
}

float NavMesh::PathLength(const std::vector<glm::vec3>& corners) {
    float length = 0.0f;
    // Starting at 1 makes an empty list or a single corner give 0.
    for (size_t i = 1; i < corners.size(); ++i) length += glm::distance(corners[i - 1], corners[i]);
    return length;
}

glm::vec3 NavMesh::MoveAlongSurface(glm::vec3 from, glm::vec3 to) {
    glm::vec3 start;
    const dtPolyRef startRef = NearestPoly(from, kPathExtents, start);
    if (startRef == 0) return to;
    if (!Finite(to)) return start;
    constexpr int kMaxVisited = 16;
    dtPolyRef visited[kMaxVisited];
    int visitedCount = 0;
    glm::vec3 result;
    // The move slides along the mesh's edges instead of crossing them. visited records the
    // polygons passed through, and the last one recorded is asked for the height.
    if (dtStatusFailed(query_->moveAlongSurface(startRef, &start.x, &to.x, filter_.get(), &result.x, visited,
                                                &visitedCount, kMaxVisited))) {
        return start;
    }
    // The slide keeps the height of the start; put the point back on the surface.
    float height = 0.0f;
    // If the height lookup fails, the result keeps the height of the start.
    if (visitedCount > 0 && dtStatusSucceed(query_->getPolyHeight(visited[visitedCount - 1], &result.x, &height))) {
        result.y = height;
    }
    return result;
}

}  // namespace sw
