/*
 * Keeps a collider listed with the physics service from OnEnable to OnDisable and describes its
 * shape on request. Each Desc() starts from BaseDesc, which fills the shared fields, then adds its
 * own dimensions.
 */
#include "engine/physics/Collider.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"

namespace sw {

SW_DEFINE_TYPE(Collider)
SW_DEFINE_TYPE(BoxCollider)
SW_DEFINE_TYPE(SphereCollider)
SW_DEFINE_TYPE(CapsuleCollider)

bool Collider::CompareTag(std::string_view tag) const { return gameObject().CompareTag(tag); }

// Without a physics service this does nothing, and the collider stays unlisted until it is enabled
// again.
void Collider::OnEnable() {
    if (auto* physics = physics_.Get(world())) physics->Add(*this);
}

void Collider::OnDisable() {
    if (auto* physics = physics_.Get(world())) physics->Remove(*this);
}

// Values are copied as set; the object's position, rotation and scale are not applied here.
ColliderDesc Collider::BaseDesc(ShapeType shape) const {
    ColliderDesc d;
    d.shape = shape;
    d.center = center;
    d.isTrigger = isTrigger;
    return d;
}

ColliderDesc BoxCollider::Desc() const {
    ColliderDesc d = BaseDesc(ShapeType::Box);
    d.size = size;
    return d;
}

ColliderDesc SphereCollider::Desc() const {
    ColliderDesc d = BaseDesc(ShapeType::Sphere);
    d.radius = radius;
    return d;
}

ColliderDesc CapsuleCollider::Desc() const {
    ColliderDesc d = BaseDesc(ShapeType::Capsule);
    d.radius = radius;
    d.height = height;
    return d;
}

}  // namespace sw
