/*
 * Moves items in and out of one stack per kind. A touch leads to GetItem, which only starts the
 * flight; the item joins its stack in ItemArrive, so ItemCount leaves out items still in the air.
 * CarrierStart must run before the first arrival.
 */
#include "game/items/Carrier.h"

#include "engine/physics/Collider.h"

SW_DEFINE_TYPE(Carrier)

void Carrier::CarrierStart() {
    CarriedItems.clear();
    // Indexing the map creates the empty stack, without which ItemArrive throws.
    for (ItemType t : kItemTypes) CarriedItems[t];
}

int32_t Carrier::ItemCount(ItemType Type) const {
    auto it = CarriedItems.find(Type);
    return it == CarriedItems.end() ? 0 : static_cast<int32_t>(it->second.size());
}

void Carrier::OnTriggerEnter(sw::Collider& other) {
    if (!other.gameObject().CompareTag("Item")) return;
    Item* item = other.gameObject().GetComponent<Item>();
    if (!item) return;
    if (HasStoreSpace() && ItemPickCheck(*item)) GetItem(item);
}

void Carrier::GetItem(Item* item) {
    sw::Transform& store = Required(*this, StorePoint, "StorePoint");  // before the item is touched
    item->Picked();
    // Switched off for the flight, so the item does not set off another pickup.
    item->ActivateCol(false);
    const Vec3 slot = GetStorePos();
    item->GoTo(&store, slot, sw::Bind<&Carrier::ItemArrive>(this));
}

void Carrier::ItemArrive(Item* item) {
    auto it = CarriedItems.find(item->Type);
    if (it == CarriedItems.end()) throw sw::GameError(Label() + " has no stack for " + ItemTypeName(item->Type));
    it->second.emplace_back(item);
}

Item* Carrier::GiveItem(ItemType Type) {
    auto it = CarriedItems.find(Type);
    if (it == CarriedItems.end() || it->second.empty())
        throw sw::GameError(Label() + ": the stack of " + ItemTypeName(Type) + " is empty");
    Item* item = it->second.back().Get();
    it->second.pop_back();
    if (!item) throw sw::GameError(Label() + ": the top " + ItemTypeName(Type) + " no longer exists");
    return item;
}

// Zero or a negative Amount gives an empty list, and more than the stack holds throws. Each item
// goes through the virtual GiveItem, so an override's extra steps run for each one.
std::vector<Item*> Carrier::GiveItem(ItemType Type, int32_t Amount) {
    std::vector<Item*> out;
    out.reserve(static_cast<size_t>(std::max(Amount, 0)));
    for (int32_t i = 0; i < Amount; ++i) out.push_back(GiveItem(Type));
    return out;
}
