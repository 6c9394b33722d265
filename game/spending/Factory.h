#pragma once
// The level ladder shared by the producing buildings: a current level, the level up to
// which upgrades are on offer, and the upgrade area that collects each next level's cost.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Callback.h"
#include "engine/core/GameObject.h"
#include "game/core/GameTypes.h"
#include "game/spending/ISpendable.h"

class UpgradeArea;
namespace sw {
class MeshRenderer;
class ModelAsset;
}  // namespace sw

class Factory : public sw::Behaviour, public ISpendable {
    SW_TYPE(Factory)
public:
    int32_t CurrentLevel = 0;
    sw::Ref<UpgradeArea> Area;
    std::vector<UpgradeCost> UpgradeCosts;  // entry i: the cost of going from level i to i + 1
    int32_t DesiredLevel = 0;
    sw::Callback<> OnActive;
    // The building's look per level, worn by LevelRenderer; beyond the last one the last
    // stays. Empty: the look does not change with the level.
    sw::Ref<sw::MeshRenderer> LevelRenderer;
    std::vector<sw::Ref<sw::ModelAsset>> LevelModels;

    bool IsWorking() const { return gameObject().activeInHierarchy(); }

    void Unlock(bool /*Active*/) override {}
    void JustUnlocked() override { OnActive.Invoke(); }
    // Applies the look and numbers of Level.
    virtual void SetLevel(int32_t /*Level*/) {}
    void Upgrade(bool Active) final;
    // Offers upgrades up to Level (set, not raised).
    void UnlockUpgrade(int32_t Level);
    // Shows the upgrade area with the current level's cost, or hides it.
    void CheckPanel();

    // Subclasses that handle enabling themselves call this first.
    void OnEnable() override;

    static void Describe(sw::Schema<Factory>& s);

private:
    void ShowLevelLook(int32_t level);
    const UpgradeCost& CostOf(int32_t level) const;
};
