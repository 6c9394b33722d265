#include "game/spending/ResourcePanel.h"

#include "engine/core/GameObject.h"
#include "game/spending/Resource_Tab.h"

SW_DEFINE_TYPE(ResourcePanel)

void ResourcePanel::Describe(sw::Schema<ResourcePanel>& s) {
    s.Field("ContentParent", &ResourcePanel::ContentParent).Field("Tab_prefab", &ResourcePanel::Tab_prefab);
}

void ResourcePanel::Init(std::shared_ptr<std::map<ItemType, int32_t>> Resources) {
    RefrenceDict = std::move(Resources);
    // Tabs of an earlier cost are normally gone with its last arrival; a cost completed
    // without arrivals (the developer key) leaves them, and they would show stale counts.
    for (auto& [type, tab] : Tabs)
        if (Resource_Tab* t = tab.Get()) t->gameObject().SetActive(false);
    Tabs.clear();
    if (!Tab_prefab) throw sw::GameError(Label() + " has no Tab_prefab");
    for (const auto& [type, count] : *RefrenceDict) {
        Resource_Tab* tab = Tab_prefab->Create(ContentParent.Get(), type);
        tab->UpdateNum(count);
        Tabs[type] = tab;
    }
}

void ResourcePanel::UpdatePanel() {
    if (!RefrenceDict) return;
    for (const auto& [type, count] : *RefrenceDict) {
        auto it = Tabs.find(type);
        if (it == Tabs.end()) continue;
        Resource_Tab* tab = it->second.Get();
        if (count > 0) {
            if (tab) tab->UpdateNum(count);
            continue;
        }
        // A hidden tab goes back to its pool and may serve another panel next: forget it
        // so that this panel never touches it again.
        Tabs.erase(it);
        if (tab) tab->gameObject().SetActive(false);
    }
}
