#pragma once
// The research station sells a ladder of upgrades, one rung at a time, at its upgrade
// area, up to the current game level's cap. The number of rungs bought is permanent: at
// every level's start the station replays them all. It does not exist on level 0; from
// level 1 it comes up when the powered gift factory is built, staffed by a researcher.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/Image.h"
#include "game/production/Agent.h"
#include "game/progression/UpgradeAction.h"
#include "game/spending/ISpendable.h"

class UpgradeArea;

class ResearchStation : public sw::Behaviour, public ISpendable {
    SW_TYPE(ResearchStation)
public:
    sw::Ref<Agent> Agent_prefab;
    sw::Ref<sw::GameObject> Graphics;
    sw::Ref<sw::Transform> AgentStandPoint;
    sw::Ref<UpgradeArea> upgradeArea;
    std::vector<sw::Ref<UpgradeAction>> Upgrades;
    std::vector<int32_t> LevelCaps;  // by game level
    sw::Ref<sw::UiImage> UpgradeIcon;
    sw::Ref<sw::SpriteAsset> CapedIcon;
    sw::Ref<sw::GameObject> Caped_obj;
    sw::Ref<sw::UiImage> Caped_img;
    int32_t MaxLevel = 0;
    int32_t CurrentLevel = 0;  // the research level: rungs bought so far
    static constexpr const char* LevelKey = "UpgradeLevel";

    void ActivateStation(bool New);
    void InitiateStation();

    void Unlock(bool /*Active*/) override {}
    void JustUnlocked() override {}
    void Upgrade(bool active) override;
    // A station brought up while its scene loads replays its rungs here, once every object
    // of the scene is up: a rung's action may need any of them (the player, the agents'
    // home, the greenhouse, the building registry), whatever their order in the scene.
    void Start() override;

    static void Describe(sw::Schema<ResearchStation>& s);

private:
    Quat AgentRotation() const;
    UpgradeAction& Rung(int32_t index) const;
    void ShowCaped();
    void SaveLevel();
    // The stored research level, bounded to the ladder.
    int32_t StoredLevel() const;
    // Runs one rung's action; a failing one is logged and the ladder goes on, so one
    // broken rung never stops the rest of a level's load.
    void RunAction(int32_t rung, bool New);
    // Initialises the area for rung CurrentLevel; a rung found paid there was bought in an
    // earlier run and is replayed, not bought anew.
    void OfferRung();

    bool initiateAtStart_ = false;
    bool replaying_ = false;  // inside OfferRung: Upgrade(true) is a rung paid earlier
};
