#pragma once
// Scene markers the navmesh is built from, and the one object that holds the build
// settings. The mesh is built from every enabled marker of the active objects when it
// is first needed after a builder woke up, and again on request.
#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavMesh.h"

namespace sw {

// The top face of this box (in the object's space) is walkable ground; the box itself
// is solid. Turned boxes give their top face only.
class NavWalkable : public Behaviour {
    SW_TYPE(NavWalkable)
public:
    glm::vec3 size{1.0f};
    glm::vec3 center{0.0f};
    void AddTo(NavMeshBuildInput& input) const;
    static void Describe(Schema<NavWalkable>& s) {
        s.Field("size", &NavWalkable::size).Field("center", &NavWalkable::center);
    }
};

enum class NavObstacleShape { Box, Cylinder };

// A footprint carved out of the walkable ground: a box turned with the object about y,
// or an upright cylinder.
class NavObstacle : public Behaviour {
    SW_TYPE(NavObstacle)
public:
    NavObstacleShape shape = NavObstacleShape::Box;
    glm::vec3 size{1.0f};    // box
    glm::vec3 center{0.0f};
    float radius = 0.5f;     // cylinder
    float height = 2.0f;     // cylinder
    void AddTo(NavMeshBuildInput& input) const;
    // One that appears or goes in play carves the ground anew.
    void OnEnable() override;
    void OnDisable() override;
    static void Describe(Schema<NavObstacle>& s) {
        s.Field("shape", &NavObstacle::shape)
            .Field("size", &NavObstacle::size)
            .Field("center", &NavObstacle::center)
            .Field("radius", &NavObstacle::radius)
            .Field("height", &NavObstacle::height);
    }
};

// The scene's build settings. Waking up asks the navigation service for a mesh; being
// destroyed drops it.
// The settings are the service's own record, so their defaults live in one place.
class NavMeshBuilder : public Behaviour, public NavMeshSettings {
    SW_TYPE(NavMeshBuilder)
public:
    NavMeshSettings Settings() const { return *this; }
    // Builds again now from the markers as they are (a level that changed).
    void Rebuild();

    void Awake() override;
    void OnDestroy() override;

    static void Describe(Schema<NavMeshBuilder>& s) {
        s.Field("agentRadius", &NavMeshSettings::agentRadius)
            .Field("agentHeight", &NavMeshSettings::agentHeight)
            .Field("agentMaxClimb", &NavMeshSettings::agentMaxClimb)
            .Field("agentMaxSlope", &NavMeshSettings::agentMaxSlope)
            .Field("cellSize", &NavMeshSettings::cellSize)
            .Field("cellHeight", &NavMeshSettings::cellHeight)
            .Op("Rebuild", &NavMeshBuilder::Rebuild);
    }
};

}  // namespace sw

SW_ENUM_NAMES(sw::NavObstacleShape, {"Box", sw::NavObstacleShape::Box}, {"Cylinder", sw::NavObstacleShape::Cylinder})
