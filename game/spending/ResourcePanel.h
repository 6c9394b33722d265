#pragma once
// The floating panel above a spend area: per kind, an icon and the count still needed,
// read from the area's own table. A tab goes away when its count reaches zero.
#include <map>
#include <memory>

#include "engine/core/Behaviour.h"
#include "game/core/GameTypes.h"

class Resource_Tab;

class ResourcePanel : public sw::Behaviour {
    SW_TYPE(ResourcePanel)
public:
    sw::Ref<sw::Transform> ContentParent;
    sw::Ref<Resource_Tab> Tab_prefab;
    std::shared_ptr<std::map<ItemType, int32_t>> RefrenceDict;  // the area's table, shared
    std::map<ItemType, sw::Ref<Resource_Tab>> Tabs;

    void Init(std::shared_ptr<std::map<ItemType, int32_t>> Resources);
    void UpdatePanel();

    static void Describe(sw::Schema<ResourcePanel>& s);
};
