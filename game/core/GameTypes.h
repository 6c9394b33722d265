#pragma once
// Shared value types of the game: item kinds, building kinds and prices.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/TypeRegistry.h"

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec3Int = glm::ivec3;
using Quat = glm::quat;
using Rgba = glm::vec4;

enum class ItemType : int32_t { Gift1 = 0, Gift2 = 1, Food = 2, GoldBar = 3 };
inline constexpr int kItemTypeCount = 4;
inline constexpr ItemType kItemTypes[kItemTypeCount] = {ItemType::Gift1, ItemType::Gift2, ItemType::Food,
                                                         ItemType::GoldBar};

SW_ENUM_NAMES(ItemType, {"Gift1", ItemType::Gift1}, {"Gift2", ItemType::Gift2}, {"Food", ItemType::Food},
              {"GoldBar", ItemType::GoldBar})

enum class BuildingType : int32_t { Factory_gift1 = 0, Factory_gift2 = 1, GreenHouse = 2, ResearchStation = 3 };

SW_ENUM_NAMES(BuildingType, {"Factory_gift1", BuildingType::Factory_gift1},
              {"Factory_gift2", BuildingType::Factory_gift2}, {"GreenHouse", BuildingType::GreenHouse},
              {"ResearchStation", BuildingType::ResearchStation})

// The target of an authored reference, or the game's error naming the owner and the
// field when it is missing, so the callback that needed it is abandoned instead of
// following a null.
template <class T>
T& Required(const sw::Component& owner, const sw::Ref<T>& ref, const char* field) {
    if (T* t = ref.Get()) return *t;
    throw sw::GameError(owner.Label() + ": " + field + " is not set");
}

// The name of a kind as it appears in save keys ("Gift1", "Gift2", "Food", "GoldBar").
inline const char* ItemTypeName(ItemType t) { return sw::EnumName(t); }

// One line of a price.
struct RequiredItem {
    ItemType Type = ItemType::Gift1;
    int32_t Count = 0;
    static void Describe(sw::Schema<RequiredItem>& s) {
        // A count of 0 or below asks for nothing: the area could never be paid.
        s.Field("Type", &RequiredItem::Type).Field("Count", &RequiredItem::Count).Required().Min(1);
    }
};

// The price of one step.
struct UpgradeCost {
    std::vector<RequiredItem> Items;
    static void Describe(sw::Schema<UpgradeCost>& s) { s.Field("Items", &UpgradeCost::Items); }
};
