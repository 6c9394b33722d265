#pragma once
// One piece of goods in the world. Every move from holder to holder is the same short
// flight: re-parented at once, then a glide in the holder's space to its slot, ending in
// a one-shot arrival callback.
#include "engine/core/Callback.h"
#include "engine/time/Routine.h"
#include "game/core/PooledBehaviour.h"

namespace sw {
class Collider;
}

class Item : public PooledBehaviour {
    SW_TYPE(Item)
public:
    using Arrival = sw::Delegate<Item*>;

    ItemType Type = ItemType::Gift1;
    float MoveDuration = 0.0f;
    sw::Ref<sw::Collider> Col;
    int32_t OrderIndex = 0;
    Arrival OnArrive;  // one-shot: assigned, not added to
    sw::Callback<Item*> OnPick;
    sw::RoutineHandle CurrentGo;

    // Called on a template: an active instance under Parent at local Pos.
    Item* Create(sw::Transform* Parent, Vec3 Pos) const;
    void Picked();
    void ActivateCol(bool Active);
    void GoTo(sw::Transform* Parent, Vec3 Pos, const Arrival& Callback);
    void GoTo(sw::Transform* Parent, Vec3 Pos) { GoTo(Parent, Pos, Arrival()); }

    void ObjectInitiated() override;

    static void Describe(sw::Schema<Item>& s) {
        // Listed while enabled: choosing the next goal looks for items lying free.
        s.Base<PooledBehaviour>().ListEnabled().Field("Type", &Item::Type).Field("MoveDuration", &Item::MoveDuration);
    }

private:
    sw::Routine Flight(Vec3 Pos);
};
