#include "game/presentation/Inventory.h"

#include "engine/core/World.h"
#include "game/items/PlayerController.h"
#include "game/spending/Resource_Tab.h"

SW_DEFINE_TYPE(Inventory)

void Inventory::Describe(sw::Schema<Inventory>& s) { s.Field("TabsPref", &Inventory::TabsPref); }

void Inventory::OnEnable() {
    // Enabled again within a level, the strip keeps the tabs it made and listens once:
    // a second subscription would only repeat every update.
    PlayerController::OnInventoryItemUpdate.Remove(sw::Bind<&Inventory::UpdateInventory>(this));
    PlayerController::OnInventoryItemUpdate += sw::Bind<&Inventory::UpdateInventory>(this);
}

void Inventory::UpdateInventory(ItemType Type, int32_t Count) {
    auto it = Tabs.find(Type);
    if (it == Tabs.end() || !it->second) {
        const Resource_Tab* pref = TabsPref.Get();
        if (!pref) throw sw::GameError(Label() + " has no tab template");
        Resource_Tab* tab = pref->Create(&transform(), Type);
        tab->transform().SetSiblingIndex(static_cast<int>(Type));
        it = Tabs.insert_or_assign(Type, sw::Ref<Resource_Tab>(tab)).first;
    }
    it->second->UpdateNum(Count);
}
