/*
 * Remembers the item it grew and listens for its pick, which ends the subscription and schedules
 * the next Spawn.
 */
#include "game/production/FoodPlant.h"

SW_DEFINE_TYPE(FoodPlant)

void FoodPlant::Spawn() {
    Item* prefab = Item_prefab.Get();
    if (!prefab) throw sw::GameError(Label() + " has no item to grow");
    sw::Transform* point = Itempoint ? Itempoint.Get() : &transform();
    Item* item = prefab->Create(point, Vec3(0.0f));
    item->OnPick += sw::Bind(this, &FoodPlant::ItemPicked);
    grown_ = item;
}

void FoodPlant::OnDisable() {
    // Otherwise a pick made after the plant was switched off would still schedule a Spawn.
    if (Item* item = grown_.Get()) item->OnPick.Remove(sw::Bind(this, &FoodPlant::ItemPicked));
    grown_.Reset();
}

void FoodPlant::ItemPicked(Item* item) {
    item->OnPick.Remove(sw::Bind(this, &FoodPlant::ItemPicked));
    if (grown_ == item) grown_.Reset();
    Invoke("Spawn", SpawnRate);
}
