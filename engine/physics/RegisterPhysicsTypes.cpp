/*
 * Passes the physics component types, colliders first and then bodies, to the shared TypeRegistry
 * instance through one Ensure call per type.
 */
#include "engine/physics/RegisterPhysicsTypes.h"

#include "engine/physics/Body.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Collider.h"

namespace sw {

void RegisterPhysicsTypes() {
    TypeRegistry& r = TypeRegistry::Instance();
    r.Ensure<Collider>();
    r.Ensure<BoxCollider>();
    r.Ensure<SphereCollider>();
    r.Ensure<CapsuleCollider>();
    r.Ensure<Body>();
    r.Ensure<CharacterBody>();
}

}  // namespace sw
