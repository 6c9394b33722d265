#pragma once
// The player's body: moves its object by a delta, sliding along solid colliders and
// staying on the walkable surface the physics service was given (the scene's navmesh).
#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/physics/Body.h"

namespace sw {

class Collider;
class PhysicsSystem;

class CharacterBody : public Body {
    SW_TYPE(CharacterBody)
public:
    // Moves now. Uses the first enabled sphere or capsule collider of this object (or
    // below it) to slide; without one the object simply moves, still bounded by the
    // surface. The height follows the delta; the surface bounds only the ground plane.
    void Move(glm::vec3 delta);

    static void Describe(Schema<CharacterBody>& s) { s.Base<Body>(); }

private:
    ServiceRef<PhysicsSystem> physics_;
    Collider* MoverCollider();
    Ref<Collider> mover_;
};

}  // namespace sw
