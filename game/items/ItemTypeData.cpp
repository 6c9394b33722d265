/*
 * Finds a kind's template or icon through a map that the first lookup builds from the authored
 * list.
 */
#include "game/items/ItemTypeData.h"

#include "game/items/Item.h"

SW_DEFINE_TYPE(ItemTypeData)

void ItemData::Describe(sw::Schema<ItemData>& s) {
    s.Field("Type", &ItemData::Type).Field("Prefab", &ItemData::Prefab).Field("Icon", &ItemData::Icon);
}

void ItemTypeData::InitData() {
    // Stored before it is filled: a duplicate leaves the entries added before it usable.
    Data = std::make_unique<std::map<ItemType, ItemData>>();
    // The map holds copies, so later changes to RawData do not reach it. After a duplicate throws,
    // the map stays, and entries behind the duplicate are not added by later lookups.
    for (const ItemData& d : RawData) {
        if (!Data->emplace(d.Type, d).second)
            throw sw::GameError("item catalogue " + name() + ": an entry for " + ItemTypeName(d.Type) +
                                " has already been added");
    }
}

const ItemData& ItemTypeData::Lookup(ItemType Type) {
    if (!Data) InitData();
    auto it = Data->find(Type);
    // An unlisted kind throws, so a null result means the entry exists but its reference is empty.
    if (it == Data->end())
        throw sw::GameError("item catalogue " + name() + " has no entry for " + ItemTypeName(Type));
    return it->second;
}

Item* ItemTypeData::GetPrefab(ItemType Type) { return Lookup(Type).Prefab.Get(); }
sw::SpriteAsset* ItemTypeData::GetIcon(ItemType Type) { return Lookup(Type).Icon.Get(); }
