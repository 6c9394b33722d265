/*
 * Runs a saved ladder of purchases. ActivateStation reads the cap and the saved count and brings
 * in a researcher; InitiateStation then replays the bought rungs and opens the area for the next
 * one. Each paid purchase arrives at Upgrade, which applies the rung, advances CurrentLevel and
 * either sets up the area again or shows the capped state. CurrentLevel is both the number of
 * rungs bought and the index of the next one.
 */
#include "game/progression/ResearchStation.h"

#include <string>

#include "engine/nav/NavAgent.h"
#include "engine/store/StoreSystem.h"
#include "game/core/LevelLoad.h"
#include "game/input/CameraFocusManager.h"
#include "game/production/AgentBase.h"
#include "game/spending/UpgradeArea.h"

SW_DEFINE_TYPE(ResearchStation)

void ResearchStation::Describe(sw::Schema<ResearchStation>& s) {
    s.Field("Agent_prefab", &ResearchStation::Agent_prefab)
        .Field("Graphics", &ResearchStation::Graphics)
        .Field("AgentStandPoint", &ResearchStation::AgentStandPoint)
        .Field("upgradeArea", &ResearchStation::upgradeArea)
        .Field("Upgrades", &ResearchStation::Upgrades)
        .Field("LevelCaps", &ResearchStation::LevelCaps)
        .PerLevel(LevelLoad::kGameLevels)
        .Field("UpgradeIcon", &ResearchStation::UpgradeIcon)
        .Field("CapedIcon", &ResearchStation::CapedIcon)
        .Field("Caped_obj", &ResearchStation::Caped_obj)
        .Field("Caped_img", &ResearchStation::Caped_img);
}

Quat ResearchStation::AgentRotation() const {
    // The half turn about the vertical axis is applied after the station's own rotation, so an
    // upright station at 30 degrees of yaw gives 210.
    return glm::angleAxis(glm::radians(180.0f), Vec3(0.0f, 1.0f, 0.0f)) * transform().rotation();
}

UpgradeAction& ResearchStation::Rung(int32_t index) const {
    // A cap higher than the number of authored rungs shows up here, when the missing rung is first
    // asked for.
    if (index < 0 || static_cast<size_t>(index) >= Upgrades.size())
        throw sw::GameError(Label() + ": Upgrades has no rung " + std::to_string(index) + " (it has " +
                            std::to_string(Upgrades.size()) + ")");
    UpgradeAction* rung = Upgrades[static_cast<size_t>(index)].Get();
    if (!rung) throw sw::GameError(Label() + ": Upgrades[" + std::to_string(index) + "] names no upgrade action");
    return *rung;
}

static UpgradeArea& NeedArea(const sw::Ref<UpgradeArea>& area, const ResearchStation& station) {
    if (!area) throw sw::GameError(station.Label() + " has no upgradeArea");
    return *area;
}

// Bound to the permanent save event by ActivateStation; until it runs, a purchase lives only in
// CurrentLevel.
void ResearchStation::SaveLevel() { sw::StoreOf(world()).SetInt(LevelKey, CurrentLevel); }

void ResearchStation::ActivateStation(bool New) {
    // A station that is already active stops here, so a repeated call neither binds the save
    // handler again nor creates a second researcher.
    if (gameObject().activeSelf() || LevelLoad::CurrentLevel < 1) return;
    const int32_t level = LevelLoad::CurrentLevel;
    if (static_cast<size_t>(level) >= LevelCaps.size())
        throw sw::GameError(Label() + ": LevelCaps has no entry for level " + std::to_string(level) + " (it has " +
                            std::to_string(LevelCaps.size()) + ")");
    gameObject().SetActive(true);
    MaxLevel = LevelCaps[static_cast<size_t>(level)];
    // Must be read before InitiateStation, which replays exactly this many rungs; with no saved
    // value the ladder starts at 0.
    CurrentLevel = sw::StoreOf(world()).GetInt(LevelKey, 0);
    LevelLoad::OnPermanantSaveData += sw::Bind<&ResearchStation::SaveLevel>(this);
    Agent* prefab = Agent_prefab.Get();
    if (!prefab) throw sw::GameError(Label() + " has no researcher template (Agent_prefab)");
    if (New) {
        if (CameraFocusManager* focus = CameraFocusManager::Instance.Get())
            focus->SetTemporaryFocus(BuildingType::ResearchStation);
        AgentBase* base = AgentBase::Instance.Get();
        if (!base) throw sw::GameError(Label() + ": there is no agent base for the researcher to set out from");
        Agent* agent = prefab->Create(&base->transform(), Vec3(0.0f), AgentRotation());
        if (sw::NavAgent* nav = agent->NavAgent.Get()) nav->Warp(base->transform().position());
        const Vec3 stand = AgentStandPoint ? AgentStandPoint->position() : transform().position();
        // A new station opens only when the researcher arrives, because InitiateStation is the
        // callback of the walk.
        agent->Goto(stand, sw::Bind(this, &ResearchStation::InitiateStation));
    } else {
        InitiateStation();
        sw::Transform* stand = AgentStandPoint ? AgentStandPoint.Get() : &transform();
        prefab->Create(stand, Vec3(0.0f), AgentRotation());
    }
}

void ResearchStation::InitiateStation() {
    if (sw::GameObject* g = Graphics.Get()) g->SetActive(true);
    // False marks a replay, which makes a bot rung place its bot in the greenhouse row. With
    // CurrentLevel 3, rungs 0, 1 and 2 run.
    for (int32_t i = 0; i < CurrentLevel; ++i) Rung(i).Action(false);
    // A saved count above this level's cap also ends here, with all its rungs already replayed.
    if (CurrentLevel >= MaxLevel) {
        ShowCaped();
        return;
    }
    UpgradeArea& area = NeedArea(upgradeArea, *this);
    area.gameObject().SetActive(true);
    area.Initialize(Rung(CurrentLevel).Items, CurrentLevel, true);
    if (CurrentLevel < MaxLevel)
        if (sw::UiImage* icon = UpgradeIcon.Get()) icon->sprite = Rung(CurrentLevel).Icon;
}

void ResearchStation::Upgrade(bool active) {
    if (!active) return;
    // Applied before the count moves, while CurrentLevel still indexes the rung just paid for.
    // With a cap of 3, buying rung 2 makes the count 3 and shows the capped state.
    Rung(CurrentLevel).Action(true);
    CurrentLevel += 1;
    if (CurrentLevel >= MaxLevel) {
        ShowCaped();
        return;
    }
    if (sw::UiImage* icon = UpgradeIcon.Get()) icon->sprite = Rung(CurrentLevel).Icon;
    NeedArea(upgradeArea, *this).Initialize(Rung(CurrentLevel).Items, CurrentLevel, true);
}

void ResearchStation::ShowCaped() {
    if (sw::GameObject* c = Caped_obj.Get()) c->SetActive(true);
    if (sw::UiImage* img = Caped_img.Get()) img->sprite = CapedIcon;
    if (UpgradeArea* area = upgradeArea.Get()) area->gameObject().SetActive(false);
}
