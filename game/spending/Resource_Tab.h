#pragma once
// One line of a resource panel: the icon of a kind and the count still needed.
#include "game/core/PooledBehaviour.h"

namespace sw {
class UiImage;
class Text;
}  // namespace sw
class ItemTypeData;

class Resource_Tab : public PooledBehaviour {
    SW_TYPE(Resource_Tab)
public:
    sw::Ref<ItemTypeData> ItemData;
    sw::Ref<sw::UiImage> Icon_img;
    sw::Ref<sw::Text> Amount_txt;

    // Called on the template: a tab under parent showing the icon of Type.
    Resource_Tab* Create(sw::Transform* parent, ItemType Type) const;
    void UpdateNum(int32_t Amount);

    static void Describe(sw::Schema<Resource_Tab>& s);
};
