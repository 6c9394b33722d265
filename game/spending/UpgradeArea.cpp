#include "game/spending/UpgradeArea.h"

#include "game/spending/ISpendable.h"

SW_DEFINE_TYPE(UpgradeArea)

std::string UpgradeArea::SaveKey() const { return SpendArea::SaveKey() + std::to_string(UpgradeLevel); }

void UpgradeArea::Initialize(const std::vector<RequiredItem>& RequiredItems, int32_t Level, bool PermanantSave) {
    EnsureCreated();
    UpgradeLevel = Level;
    FillTable(RequiredItems);
    Initiate(PermanantSave);
    if (ISpendable* target = Target()) target->Upgrade(HasBuilt());
}

void UpgradeArea::Finish() {
    SpendArea::Finish();
    Target()->Upgrade(true);
}
