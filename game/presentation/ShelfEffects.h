#pragma once
// A small puff where a product lands on a shelf: the shelf's cell that was taken, once the
// product has had time to fly there. Items laid out as the level loads make no puff.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/time/Routine.h"
#include "game/core/GameTypes.h"

class ItemSpawner;
class ParticlePool;

class ShelfEffects : public sw::Behaviour {
    SW_TYPE(ShelfEffects)
public:
    sw::Ref<ParticlePool> Puff;
    float PuffSize = 0.35f;
    float Delay = 0.3f;  // about a product's flight from the machine to its cell

    void Start() override;
    void LateUpdate() override;
    static void Describe(sw::Schema<ShelfEffects>& s);

private:
    sw::Routine PuffLater(Vec3 at);
    void Remember(const ItemSpawner& shelf);

    sw::Ref<ItemSpawner> shelf_;
    std::vector<int32_t> free_;  // the shelf's free cells as last seen
};
