#pragma once
// Collider components: a box, sphere or vertical capsule on a scene object, mirrored into
// the world's PhysicsSystem while the component is enabled and its object active. Shape
// fields are read at the first physics step after the collider was enabled; to change
// them later, disable it, change them and enable it again.
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsTypes.h"

namespace sw {

class PhysicsSystem;

class Collider : public Behaviour {
    SW_TYPE(Collider)
public:
    bool isTrigger = false;
    glm::vec3 center{0.0f};

    bool CompareTag(std::string_view tag) const;
    // The physics service's id once enabled and stepped; null otherwise.
    ColliderId id() const { return id_; }

    // The shape in this object's local space, as handed to the physics service.
    virtual ColliderDesc Desc() const = 0;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(Schema<Collider>& s) {
        s.Field("isTrigger", &Collider::isTrigger).Field("center", &Collider::center);
    }

protected:
    ColliderDesc BaseDesc(ShapeType shape) const;

private:
    friend class PhysicsSystem;
    ColliderId id_{};
    uint32_t slot_ = UINT32_MAX;  // index in the system's list of live colliders
    ServiceRef<PhysicsSystem> physics_;  // pooled items switch their colliders often
};

class BoxCollider : public Collider {
    SW_TYPE(BoxCollider)
public:
    glm::vec3 size{1.0f};  // full extents on each local axis
    ColliderDesc Desc() const override;
    static void Describe(Schema<BoxCollider>& s) { s.Base<Collider>().Field("size", &BoxCollider::size); }
};

class SphereCollider : public Collider {
    SW_TYPE(SphereCollider)
public:
    float radius = 0.5f;
    ColliderDesc Desc() const override;
    static void Describe(Schema<SphereCollider>& s) {
        s.Base<Collider>().Field("radius", &SphereCollider::radius);
    }
};

// Always upright in the world; `height` includes both caps.
class CapsuleCollider : public Collider {
    SW_TYPE(CapsuleCollider)
public:
    float radius = 0.5f;
    float height = 2.0f;
    ColliderDesc Desc() const override;
    static void Describe(Schema<CapsuleCollider>& s) {
        s.Base<Collider>().Field("radius", &CapsuleCollider::radius).Field("height", &CapsuleCollider::height);
    }
};

}  // namespace sw
