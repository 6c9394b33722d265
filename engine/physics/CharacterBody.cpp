/*
 * Turns a requested delta into a new position: picks a collider to slide with, lets physics and
 * the surface bend the motion, then shifts this object by the result. A missing collider, surface
 * or physics service just drops the limit it would have set.
 */
#include "engine/physics/CharacterBody.h"

#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SurfaceConstraint.h"

namespace sw {

SW_DEFINE_TYPE(CharacterBody)

namespace {

// Boxes and triggers never qualify, so a character with only those moves without sliding.
bool CanMoveWith(const Collider& c) {
    return c.isActiveAndEnabled() && !c.isTrigger && !dynamic_cast<const BoxCollider*>(&c);
}

}  // namespace

Collider* CharacterBody::MoverCollider() {
    // The cached collider is checked again on every call: it may since have been disabled, made a
    // trigger or put under another Body.
    if (Collider* c = mover_.Get(); c && CanMoveWith(*c) && c->gameObject().GetComponentInParent<Body>() == this)
        return c;
    mover_.Reset();
    std::vector<Collider*> found;
    gameObject().GetComponentsInChildren<Collider>(found);
    for (Collider* c : found)
        if (CanMoveWith(*c) && c->gameObject().GetComponentInParent<Body>() == this) {
            mover_ = c;
            return c;
        }
    return nullptr;
}

void CharacterBody::Move(glm::vec3 delta) {
    Transform& self = transform();
    PhysicsSystem* physics = physics_.Get(world());
    SurfaceConstraint* surface = physics ? physics->surface() : nullptr;
    if (surface && !surface->HasSurface()) surface = nullptr;
    Collider* collider = physics ? MoverCollider() : nullptr;
    if (collider) {
        physics->PushPose(*collider);
        if (collider->id().IsNull()) collider = nullptr;  // its shape was refused
    }

    // The collider may sit on a child: slide the collider's object, then move this one
    // by as much.
    const Transform& moved = collider ? collider->transform() : self;
    const glm::vec3 from = moved.position();
    glm::vec3 last = from;
    // Each call continues from the last accepted point, not from the start. Only x and z come from
    // the surface: p (3, 5, 0) answered with q (2, 1, 0) gives (2, 5, 0).
    auto onMesh = [&](glm::vec3 p) {
        const glm::vec3 q = surface->MoveAlongSurface(last, p);
        last = {q.x, p.y, q.z};
        return last;
    };

    glm::vec3 to;
    if (collider) {
        to = surface ? physics->physics().MoveCharacter(collider->id(), from, delta, onMesh)
                     : physics->physics().MoveCharacter(collider->id(), from, delta);
    } else {
        to = surface ? onMesh(from + delta) : from + delta;
    }
    self.SetPosition(self.position() + (to - from));
}

}  // namespace sw
