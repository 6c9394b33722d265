#include "game/progression/ResearchStation.h"

#include <algorithm>
#include <string>

#include "engine/core/Callback.h"
#include "engine/core/Log.h"
#include "engine/nav/NavAgent.h"
#include "engine/store/StoreSystem.h"
#include "game/core/LevelLoad.h"
#include "game/camera/CameraFocusManager.h"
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

int32_t ResearchStation::StoredLevel() const {
    const sw::SettingsStore& store = sw::StoreOf(world());
    const int32_t rungs = static_cast<int32_t>(Upgrades.size());
    const sw::StoredType type = store.TypeOf(LevelKey);
    const int32_t stored = store.GetInt(LevelKey, 0);
    // Bounded to the ladder: a damaged value would fail at every start or lock the
    // station. Logged with what the file held before the next save overwrites it.
    const int32_t level = std::clamp(stored, 0, rungs);
    if ((type != sw::StoredType::Missing && type != sw::StoredType::Int) || level != stored)
        sw::Log::Error(std::string(LevelKey) + " holds " + store.RawText(LevelKey) + ", which is no research level of " +
                       std::to_string(rungs) + " rungs; playing research level " + std::to_string(level));
    return level;
}

// Bound to the permanent save event by ActivateStation; until it runs, a purchase lives only in
// CurrentLevel.
void ResearchStation::SaveLevel() { sw::StoreOf(world()).SetInt(LevelKey, CurrentLevel); }

void ResearchStation::ActivateStation(bool New) {
    if (gameObject().activeSelf() || LevelLoad::CurrentLevel < 1) return;
    const int32_t level = LevelLoad::CurrentLevel;
    if (static_cast<size_t>(level) >= LevelCaps.size())
        throw sw::GameError(Label() + ": LevelCaps has no entry for level " + std::to_string(level) + " (it has " +
                            std::to_string(LevelCaps.size()) + ")");
    gameObject().SetActive(true);
    MaxLevel = LevelCaps[static_cast<size_t>(level)];
    CurrentLevel = StoredLevel();
    LevelLoad::OnPermanantSaveData += sw::Bind<&ResearchStation::SaveLevel>(this);
    Agent* prefab = Agent_prefab.Get();
    if (!prefab) throw sw::GameError(Label() + " has no researcher template (Agent_prefab)");
    if (New) {
        if (CameraFocusManager* focus = CameraFocusManager::Instance.Get())
            focus->SetTemporaryFocus(BuildingType::ResearchStation);
        AgentBase* base = AgentBase::Instance.Get();
        if (!base) throw sw::GameError(Label() + ": there is no agent base for the researcher to set out from");
        Agent* agent = prefab->Create(&base->transform(), Vec3(0.0f), AgentRotation());
        agent->Feedable = false;  // the researcher studies; it is not fed
        if (sw::NavAgent* nav = agent->NavAgent.Get()) nav->Warp(base->transform().position());
        const Vec3 stand = AgentStandPoint ? AgentStandPoint->position() : transform().position();
        agent->Goto(stand, sw::Bind(this, &ResearchStation::InitiateStation));
    } else {
        // The station comes up with its scene (the building that staffs it stands): the
        // rungs replay at its first frame, once every object they touch is up.
        initiateAtStart_ = true;
    }
}

void ResearchStation::Start() {
    if (!initiateAtStart_) return;
    initiateAtStart_ = false;
    InitiateStation();
    if (Agent* prefab = Agent_prefab.Get()) {
        sw::Transform* stand = AgentStandPoint ? AgentStandPoint.Get() : &transform();
        prefab->Create(stand, Vec3(0.0f), AgentRotation())->Feedable = false;
    }
}

void ResearchStation::RunAction(int32_t rung, bool New) {
    try {
        Rung(rung).Action(New);
    } catch (...) {
        sw::ReportHandlerError(Id(), New ? "rung " + std::to_string(rung) + " bought"
                                         : "rung " + std::to_string(rung) + " replayed",
                               std::current_exception());
    }
}

void ResearchStation::OfferRung() {
    UpgradeArea& area = NeedArea(upgradeArea, *this);
    const bool outer = !replaying_;
    replaying_ = true;
    try {
        area.Initialize(Rung(CurrentLevel).Items, CurrentLevel, true);
    } catch (...) {
        if (outer) replaying_ = false;
        throw;
    }
    if (outer) replaying_ = false;
}

void ResearchStation::InitiateStation() {
    if (sw::GameObject* g = Graphics.Get()) g->SetActive(true);
    for (int32_t i = 0; i < CurrentLevel; ++i) RunAction(i, false);
    if (CurrentLevel >= MaxLevel) {
        ShowCaped();
        return;
    }
    NeedArea(upgradeArea, *this).gameObject().SetActive(true);
    OfferRung();
    if (CurrentLevel < MaxLevel)
        if (sw::UiImage* icon = UpgradeIcon.Get()) icon->sprite = Rung(CurrentLevel).Icon;
}

void ResearchStation::Upgrade(bool active) {
    if (!active) return;
    // A rung found paid while its area is set up was bought in an earlier run that ended
    // before the research level was stored: it is replayed as the bought rungs before it
    // are, as the scene comes up, not bought again.
    RunAction(CurrentLevel, !replaying_);
    CurrentLevel += 1;
    // Stored at once, so the rung's built flag and the research level it raised reach
    // the file in the same commit: a game that dies now finds the rung bought.
    SaveLevel();
    if (CurrentLevel >= MaxLevel) {
        ShowCaped();
        return;
    }
    if (sw::UiImage* icon = UpgradeIcon.Get()) icon->sprite = Rung(CurrentLevel).Icon;
    OfferRung();
}

void ResearchStation::ShowCaped() {
    if (sw::GameObject* c = Caped_obj.Get()) c->SetActive(true);
    if (sw::UiImage* img = Caped_img.Get()) img->sprite = CapedIcon;
    if (UpgradeArea* area = upgradeArea.Get()) area->gameObject().SetActive(false);
}
