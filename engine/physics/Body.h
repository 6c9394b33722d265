#pragma once
// Marks an object that moves (the player, bots, agents): the colliders on it and below it
// belong to the nearest Body above them, and only pairs with a body side raise trigger
// events. A marker: its enabled flag does not matter, its lifetime does.
#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsTypes.h"

namespace sw {

class PhysicsSystem;

class Body : public Behaviour {
    SW_TYPE(Body)
public:
    // The physics service's body, made on first use.
    BodyId id(PhysicsSystem& physics);
    void OnDestroy() override;

    static void Describe(Schema<Body>&) {}

private:
    BodyId id_{};
    PhysicsSystem* owner_ = nullptr;
};

}  // namespace sw
