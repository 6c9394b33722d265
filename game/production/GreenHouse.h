#pragma once
// The building that grows the workers' food: each level switches on one more set of
// plants; it also gives the bots their way in and out.
#include <vector>

#include "game/production/FoodPlant.h"
#include "game/spending/Factory.h"

struct PlantList {
    std::vector<sw::Ref<FoodPlant>> Items;
    static void Describe(sw::Schema<PlantList>& s) { s.Field("Items", &PlantList::Items); }
};

class GreenHouse : public Factory {
    SW_TYPE(GreenHouse)
public:
    std::vector<PlantList> Plants;  // entry L: the plants level L switches on
    sw::Ref<sw::Transform> BotPoint;
    Vec3 _EntrancePoint{0.0f};
    Vec3 _ExitPoint{0.0f};

    // Offsets along the world axes from the greenhouse's position.
    Vec3 EntrancePoint() const { return transform().position() + _EntrancePoint; }
    Vec3 ExitPoint() const { return transform().position() + _ExitPoint; }

    void Unlock(bool Active) override;
    void JustUnlocked() override;
    void SetLevel(int32_t Level) override;

    static void Describe(sw::Schema<GreenHouse>& s) {
        s.Base<Factory>()
            .Field("Plants", &GreenHouse::Plants)
            .Field("BotPoint", &GreenHouse::BotPoint)
            .Field("_EntrancePoint", &GreenHouse::_EntrancePoint)
            .Field("_ExitPoint", &GreenHouse::_ExitPoint);
    }
};
