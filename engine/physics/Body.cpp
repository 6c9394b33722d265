/*
 * Makes the physics body lazily: id() creates a new one whenever the stored id is not valid, and
 * OnDestroy gives it back.
 */
#include "engine/physics/Body.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"

namespace sw {

SW_DEFINE_TYPE(Body)

BodyId Body::id(PhysicsSystem& physics) {
    if (!physics.physics().IsValid(id_)) id_ = physics.CreateBody();
    return id_;
}

void Body::OnDestroy() {
    if (auto* physics = world().Service<PhysicsSystem>()) physics->DestroyBody(id_);
    id_ = {};
}

}  // namespace sw
