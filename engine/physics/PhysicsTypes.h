#pragma once
// Plain data of the physics service: handles, collider descriptions, poses and the
// trigger events a step produces.
#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace sw {

// Handles are {index, generation}. Generation 0 is never issued, so a default-constructed
// id is "none"; destroying a slot bumps its generation so old ids read as invalid.
struct ColliderId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsNull() const { return generation == 0; }
    friend bool operator==(ColliderId, ColliderId) = default;
};

struct BodyId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsNull() const { return generation == 0; }
    friend bool operator==(BodyId, BodyId) = default;
};

enum class ShapeType : uint8_t { Box, Sphere, Capsule };

// A collider in its object's local space. The object's pose (SetPose) places it.
//  - Box: `size` is the full extent on each local axis.
//  - Sphere: `radius`.
//  - Capsule: always vertical in the world; `height` is the total height including both
//    caps (a height below 2 * radius makes it a sphere).
struct ColliderDesc {
    ShapeType shape = ShapeType::Box;
    glm::vec3 center{0.0f};  // local offset from the object's origin
    glm::vec3 size{1.0f};
    float radius = 0.5f;
    float height = 2.0f;
    bool isTrigger = false;
    bool enabled = true;
    BodyId body{};          // none: a resting collider
    uint64_t userData = 0;  // the owner's id; handed back in events, never read here
    uint32_t layers = 1;    // category bits, matched against query masks
};

// World pose of the collider's object.
struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    friend bool operator==(const Pose&, const Pose&) = default;
};

enum class TriggerEventType : uint8_t { Enter, Exit };

// One pair starting or ending to overlap. `a` is the collider with the lower slot index.
// User data is copied in, so an event stays meaningful after either side is destroyed.
struct TriggerEvent {
    TriggerEventType type = TriggerEventType::Enter;
    ColliderId a{};
    ColliderId b{};
    uint64_t userA = 0;
    uint64_t userB = 0;
};

// Which colliders a query sees.
struct QueryFilter {
    uint32_t layers = ~0u;  // a collider matches when it shares a bit with this mask
    bool triggers = true;
    bool solids = true;
    BodyId ignoreBody{};  // skip the colliders of this body (e.g. the querying character)
};

}  // namespace sw
