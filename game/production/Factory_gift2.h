#pragma once
// The second gift factory: fed through its container, it turns one container item into
// one product per SpawnRates[level] seconds while its output grid has room. Each new
// product sits at the drop point while the drop animation plays and flies to its cell on
// the animation's event.
#include <vector>

#include "game/items/ItemSpawner.h"
#include "game/production/FactoryContainer.h"
#include "game/spending/Factory.h"

namespace sw {
class Animation;
}

class Factory_gift2 : public Factory {
    SW_TYPE(Factory_gift2)
public:
    sw::Ref<ItemSpawner> Spawner;
    sw::Ref<FactoryContainer> Container;
    std::vector<float> SpawnRates;
    std::vector<int32_t> ContainerMax;
    std::vector<int32_t> StorageMax;
    sw::Ref<sw::GameObject> WarningIcon;  // left to the scene; never driven here
    double PreSpawnTime = 0.0;  // game-clock seconds
    sw::Ref<sw::Transform> DropTransform;
    sw::Ref<sw::Animation> DropPlace;
    bool DropedTrigger = false;
    sw::RoutineHandle CurrentDrop;

    void Unlock(bool Active) override;
    void JustUnlocked() override;
    void SetLevel(int32_t Level) override;
    void Droped() { DropedTrigger = true; }
    void StopDrop();

    void Update() override;

    static void Describe(sw::Schema<Factory_gift2>& s) {
        s.Base<Factory>()
            .ListEnabled()  // choosing the next goal looks at its container
            .Field("Spawner", &Factory_gift2::Spawner)
            .Field("Container", &Factory_gift2::Container)
            .Field("SpawnRates", &Factory_gift2::SpawnRates)
            .Field("ContainerMax", &Factory_gift2::ContainerMax)
            .Field("StorageMax", &Factory_gift2::StorageMax)
            .Field("WarningIcon", &Factory_gift2::WarningIcon)
            .Field("DropTransform", &Factory_gift2::DropTransform)
            .Op("Droped", &Factory_gift2::Droped)
            .Op("StopDrop", &Factory_gift2::StopDrop);
    }

private:
    float SpawnRate() const;
    sw::Routine DropBox(sw::Ref<Item> targetItem);
};
