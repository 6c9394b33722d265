#include "game/spending/Factory.h"

#include <algorithm>
#include <string>

#include "engine/render/MeshRenderer.h"
#include "game/spending/UpgradeArea.h"

SW_DEFINE_TYPE(Factory)

void Factory::Describe(sw::Schema<Factory>& s) {
    s.Field("Area", &Factory::Area)
        .Field("UpgradeCosts", &Factory::UpgradeCosts)
        .Field("LevelRenderer", &Factory::LevelRenderer)
        .Field("LevelModels", &Factory::LevelModels);
}

void Factory::OnEnable() {
    // Research rungs replay at every level start, often before this building is bought, so
    // an upgrade may be on offer before it stands. A SetLevel(0) that resets the offer (the
    // wrapping factory's does) must not drop that grant: kept, the area opens as soon as
    // the building stands, as it does after a restart, when the building comes up first.
    const int32_t granted = DesiredLevel;
    SetLevel(0);
    ShowLevelLook(0);
    if (DesiredLevel < granted) DesiredLevel = granted;
    CheckPanel();
}

void Factory::ShowLevelLook(int32_t level) {
    sw::MeshRenderer* r = LevelRenderer.Get();
    if (!r || LevelModels.empty()) return;
    r->SetMesh(LevelModels[std::min(static_cast<size_t>(std::max(level, 0)), LevelModels.size() - 1)]);
}

const UpgradeCost& Factory::CostOf(int32_t level) const {
    if (level < 0 || level >= static_cast<int32_t>(UpgradeCosts.size()))
        throw sw::GameError(Label() + ": UpgradeCosts has no entry for level " + std::to_string(level) + " (it has " +
                            std::to_string(UpgradeCosts.size()) + ")");
    return UpgradeCosts[static_cast<size_t>(level)];
}

static UpgradeArea& Need(const sw::Ref<UpgradeArea>& area, const Factory& f) {
    if (!area) throw sw::GameError(f.Label() + " has no upgrade Area");
    return *area;
}

void Factory::CheckPanel() {
    if (DesiredLevel <= 0 || DesiredLevel == CurrentLevel) {
        if (UpgradeArea* a = Area.Get()) a->gameObject().SetActive(false);
        return;
    }
    UpgradeArea& area = Need(Area, *this);
    area.gameObject().SetActive(true);
    area.Initialize(CostOf(CurrentLevel).Items, CurrentLevel, false);
}

void Factory::UnlockUpgrade(int32_t Level) {
    DesiredLevel = Level;
    const UpgradeArea* area = Area.Get();
    if (gameObject().activeInHierarchy() && area && !area->gameObject().activeInHierarchy()) CheckPanel();
}

void Factory::Upgrade(bool Active) {
    if (!Active) return;
    CurrentLevel += 1;
    SetLevel(CurrentLevel);
    ShowLevelLook(CurrentLevel);
    UpgradeArea& area = Need(Area, *this);
    if (CurrentLevel == DesiredLevel) {
        area.gameObject().SetActive(false);
        return;
    }
    area.Initialize(CostOf(CurrentLevel).Items, CurrentLevel, false);
}
