#pragma once
// The strip that shows what the player carries: one tab per item kind, made the first
// time that kind's count changes, lined up in kind order, showing the latest count.
#include <map>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "game/core/GameTypes.h"

class Resource_Tab;

class Inventory : public sw::Behaviour {
    SW_TYPE(Inventory)
public:
    sw::Ref<Resource_Tab> TabsPref;
    std::map<ItemType, sw::Ref<Resource_Tab>> Tabs;

    void UpdateInventory(ItemType Type, int32_t Count);
    void OnEnable() override;
    static void Describe(sw::Schema<Inventory>& s);
};
