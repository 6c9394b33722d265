#pragma once
// The fed factory's input: a patch with a trigger and a small grid on which delivered
// items lie in view. While a carrier stands still inside, it pulls items of its kind off
// the carrier, one per DepleteRate seconds at most, until full. Its count is saved for
// the level.
#include <memory>
#include <vector>

#include "engine/store/StableIdentifier.h"
#include "game/items/Carrier.h"
#include "game/items/GridSpace.h"

namespace sw {
class WorldText;
}
class ItemTypeData;

class FactoryContainer : public sw::Behaviour {
    SW_TYPE(FactoryContainer)
public:
    ItemType Type = ItemType::Gift1;
    float DepleteRate = 0.2f;
    sw::Ref<sw::WorldText> Num_txt;
    Vec3Int CellsCount{1};
    Vec3 Size{1.0f};
    sw::Ref<sw::StableIdentifier> TargetGUID;
    sw::Ref<ItemTypeData> TypeData;
    sw::RoutineHandle CurrentDeplition;
    sw::Ref<Carrier> CurrentCarrier;
    std::vector<sw::Ref<Item>> ContainedItems;  // back = top, the last delivered
    std::unique_ptr<GridSpace> Space;
    int32_t MaxAmount = 5;
    double DepeltePreTime = 0.0;  // game-clock seconds

    // More than this in a saved count is taken as damaged data.
    static constexpr int32_t kMaxRestored = 1000;

    void StartDepletion(bool IsMoving);
    Item* GetItem();
    void SetMaxAmount(int32_t Amount);
    void onItemReach(Item* item);
    void SaveData();
    int32_t Count() const { return static_cast<int32_t>(ContainedItems.size()); }

    void Awake() override;
    void Start() override;
    void OnTriggerEnter(sw::Collider& other) override;
    void OnTriggerExit(sw::Collider& other) override;

    static void Describe(sw::Schema<FactoryContainer>& s);

private:
    // Written into kept memory, since it is asked at every autosave.
    const std::string& SaveKey() const;
    bool CanTransfer() const;
    void UpdateUI();
    sw::Routine DepleteItems();

    mutable std::string saveKey_;
};
