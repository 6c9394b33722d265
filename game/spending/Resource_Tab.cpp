#include "game/spending/Resource_Tab.h"

#include <string>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/items/ItemTypeData.h"

SW_DEFINE_TYPE(Resource_Tab)

void Resource_Tab::Describe(sw::Schema<Resource_Tab>& s) {
    s.Base<PooledBehaviour>()
        .Field("ItemData", &Resource_Tab::ItemData)
        .Field("Icon_img", &Resource_Tab::Icon_img)
        .Field("Amount_txt", &Resource_Tab::Amount_txt);
}

Resource_Tab* Resource_Tab::Create(sw::Transform* parent, ItemType Type) const {
    // Parented before it is switched on: a panel filled while its own object is still
    // coming up (an area's enable runs before its children's) then takes the tab along
    // instead of disabling it, which would send it straight back to the pool.
    Resource_Tab* tab = Get<Resource_Tab>(false);
    tab->transform().SetParent(parent, false);
    tab->gameObject().SetActive(true);
    if (!tab->ItemData) throw sw::GameError(tab->Label() + " has no ItemData");
    if (sw::UiImage* icon = tab->Icon_img.Get()) icon->sprite = tab->ItemData->GetIcon(Type);
    return tab;
}

void Resource_Tab::UpdateNum(int32_t Amount) {
    if (sw::Text* t = Amount_txt.Get()) t->text = std::to_string(Amount);
}
