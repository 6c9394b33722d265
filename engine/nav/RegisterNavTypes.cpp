/*
 * Passes the navigation markers, the mesh builder and the agent to the shared TypeRegistry, one
 * Ensure call each.
 */
#include "engine/nav/RegisterNavTypes.h"

#include "engine/nav/NavAgent.h"
#include "engine/nav/NavComponents.h"

namespace sw {

void RegisterNavTypes() {
    TypeRegistry& r = TypeRegistry::Instance();
    r.Ensure<NavWalkable>();
    r.Ensure<NavObstacle>();
    r.Ensure<NavMeshBuilder>();
    r.Ensure<NavAgent>();
}

}  // namespace sw
