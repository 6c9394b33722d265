#pragma once
// The item catalogue: for each kind, the template items of that kind are made from and
// the icon that stands for it in panels.
#include <map>
#include <memory>

#include "game/core/GameTypes.h"
#include "engine/core/Asset.h"
#include "engine/ui/SpriteAsset.h"

class Item;

struct ItemData {
    ItemType Type = ItemType::Gift1;
    sw::Ref<Item> Prefab;
    sw::Ref<sw::SpriteAsset> Icon;
    static void Describe(sw::Schema<ItemData>& s);
};

class ItemTypeData : public sw::Asset {
    SW_TYPE(ItemTypeData)
public:
    std::vector<ItemData> RawData;
    // Built from RawData on first use; absent until then.
    std::unique_ptr<std::map<ItemType, ItemData>> Data;

    Item* GetPrefab(ItemType Type);
    sw::SpriteAsset* GetIcon(ItemType Type);

    static void Describe(sw::Schema<ItemTypeData>& s) { s.Field("RawData", &ItemTypeData::RawData); }

private:
    void InitData();
    const ItemData& Lookup(ItemType Type);
};
