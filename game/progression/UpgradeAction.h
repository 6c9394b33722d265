#pragma once
// One rung of the research ladder: its icon, its cost, and what buying it does. New is
// true when the rung has just been bought, false when it is replayed at a level's start.
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/SpriteAsset.h"
#include "game/core/GameTypes.h"
#include "game/items/PlayerController.h"

class Bot;

class UpgradeAction : public sw::Asset {
    SW_TYPE(UpgradeAction)
public:
    sw::Ref<sw::SpriteAsset> Icon;
    std::vector<RequiredItem> Items;

    // Every kind of rung says what it does; a plain rung is an authoring error.
    virtual void Action(bool New);

    static void Describe(sw::Schema<UpgradeAction>& s) {
        s.Field("Icon", &UpgradeAction::Icon).Field("Items", &UpgradeAction::Items);
    }
};

// The character carries more, walks faster and changes its look.
class UpgradeAction_Player : public UpgradeAction {
    SW_TYPE(UpgradeAction_Player)
public:
    int32_t Level = 0;
    void Action(bool New) override;
    static void Describe(sw::Schema<UpgradeAction_Player>& s) {
        s.Base<UpgradeAction>().Field("Level", &UpgradeAction_Player::Level).SetsLevel(PlayerController::kPlayerLevels);
    }
};

// One more bot: bought, it sets out from the agents' home (the first one shown by the
// camera); replayed, it stands in the row by the greenhouse, 6 units per number.
class UpgradeAction_SpawnBot : public UpgradeAction {
    SW_TYPE(UpgradeAction_SpawnBot)
public:
    sw::Ref<Bot> botPrefab;
    int32_t Num = 0;
    void Action(bool New) override;
    static void Describe(sw::Schema<UpgradeAction_SpawnBot>& s);
};

// Reveals the build area of a building kind (the camera shows it the first time ever).
class UpgradeAction_Unlock : public UpgradeAction {
    SW_TYPE(UpgradeAction_Unlock)
public:
    BuildingType Type = BuildingType::Factory_gift1;
    void Action(bool New) override;
    static void Describe(sw::Schema<UpgradeAction_Unlock>& s) {
        s.Base<UpgradeAction>().Field("Type", &UpgradeAction_Unlock::Type);
    }
};

// Lets a building be upgraded up to UpgradeLevel.
class UpgradeAction_Upgrade : public UpgradeAction {
    SW_TYPE(UpgradeAction_Upgrade)
public:
    int32_t UpgradeLevel = 0;
    BuildingType TargetBuilding = BuildingType::Factory_gift1;
    void Action(bool New) override;
    static void Describe(sw::Schema<UpgradeAction_Upgrade>& s) {
        s.Base<UpgradeAction>()
            .Field("UpgradeLevel", &UpgradeAction_Upgrade::UpgradeLevel)
            .Field("TargetBuilding", &UpgradeAction_Upgrade::TargetBuilding);
    }
};
