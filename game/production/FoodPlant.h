#pragma once
// One plant in the greenhouse: grows a food item at its point whenever it is switched
// on, and a new one SpawnRate seconds after each pick.
#include "game/items/Item.h"

class FoodPlant : public sw::Behaviour {
    SW_TYPE(FoodPlant)
public:
    sw::Ref<Item> Item_prefab;
    sw::Ref<sw::Transform> Itempoint;
    float SpawnRate = 4.0f;

    void Spawn();
    void ItemPicked(Item* item);

    void OnEnable() override { Spawn(); }
    // A plant switched off lets go of its item, which goes back to its pool.
    void OnDisable() override;

    static void Describe(sw::Schema<FoodPlant>& s) {
        s.Field("Item_prefab", &FoodPlant::Item_prefab)
            .Field("Itempoint", &FoodPlant::Itempoint)
            .Field("SpawnRate", &FoodPlant::SpawnRate)
            .Op("Spawn", &FoodPlant::Spawn);
    }

private:
    sw::Ref<Item> grown_;
};
