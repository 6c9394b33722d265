#pragma once
// The world's navigation service: owns the scene's navmesh and the agents walking it.
// Agents move in the physics step (their phase comes before the physics service looks at
// poses, so their trigger events come in the same step), and their poses are written to
// their objects. It is also the surface the physics service keeps character bodies on.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgents.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/SurfaceConstraint.h"

namespace sw {

class NavAgent;
class NavMeshBuilder;
class PhysicsSystem;

class NavSystem final : public WorldSystem, public SurfaceConstraint {
public:
    explicit NavSystem(World& world) : world_(world) {}
    ~NavSystem() override;
    NavSystem(const NavSystem&) = delete;
    NavSystem& operator=(const NavSystem&) = delete;

    // Becomes the surface of this physics service (which must outlive it).
    void ConstrainBodiesOf(PhysicsSystem& physics);
    bool HasSurface() override { return Mesh() != nullptr; }
    glm::vec3 MoveAlongSurface(glm::vec3 from, glm::vec3 to) override;

    Phase phase() const override { return Phase::Agents; }
    void FixedStep(World& world) override;

    // The mesh, built first if a builder asked for one since; null when there is none.
    NavMesh* Mesh();
    NavAgents* Agents() { return Mesh() ? agents_.get() : nullptr; }

    // The builder's settings and the scene's markers make the next mesh; the build
    // happens at the next Mesh() call. The latest builder to ask wins.
    void RequestBuild(NavMeshBuilder& builder);
    // Drops the mesh if it was this builder's; agents wait unplaced for another one.
    void Forget(NavMeshBuilder& builder);
    // An obstacle came or went after the mesh was built (a building raised in play): the
    // mesh is built again, carved by it, before it is next used.
    void ObstaclesChanged();
    // Why the last build failed; empty after a good one.
    const std::string& buildError() const { return buildError_; }

    void Add(NavAgent& agent);
    void Remove(NavAgent& agent);

private:
    void Build();
    void Place(NavAgent& agent);
    void Unplace(NavAgent& agent);
    void WriteBack(NavAgent& agent);

    World& world_;
    PhysicsSystem* physics_ = nullptr;
    Ref<NavMeshBuilder> builder_;
    bool buildPending_ = false;
    std::string buildError_;
    // The agents refer to the mesh, so they are declared after it and go first.
    std::unique_ptr<NavMesh> mesh_;
    std::unique_ptr<NavAgents> agents_;
    std::vector<Ref<NavAgent>> list_;  // enabled agent components
};

// Adds the physics service if missing, then the navigation service, which keeps the
// character bodies on its navmesh; calling it again does nothing.
void InstallNav(World& world);

}  // namespace sw
