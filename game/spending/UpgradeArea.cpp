/*
 * Ties a spend area's progress to one level through its save key, and tells the target whether
 * that level is built, at setup and again on finishing.
 */
#include "game/spending/UpgradeArea.h"

#include <charconv>

#include "game/spending/ISpendable.h"

SW_DEFINE_TYPE(UpgradeArea)

void UpgradeArea::WriteSaveKey(std::string& key) const {
    SpendArea::WriteSaveKey(key);
    char level[16];
    // The longest int32_t takes 11 characters, so 16 suffice; to_chars adds no terminator, hence
    // the explicit end.
    const auto end = std::to_chars(level, level + sizeof level, UpgradeLevel).ptr;
    key.append(level, end);
}

void UpgradeArea::Initialize(const std::vector<RequiredItem>& RequiredItems, int32_t Level, bool PermanantSave) {
    EnsureCreated();
    // Set before any key is built, since WriteSaveKey appends it.
    UpgradeLevel = Level;
    FillTable(RequiredItems);
    Initiate(PermanantSave);
    if (ISpendable* target = Target()) target->Upgrade(HasBuilt());
}

void UpgradeArea::Finish() {
    SpendArea::Finish();
    Target()->Upgrade(true);
}
