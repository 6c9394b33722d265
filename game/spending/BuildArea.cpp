/*
 * Runs a one-time purchase: enabling restores the table, panel and building from the store, and
 * completion opens the linked area.
 */
#include "game/spending/BuildArea.h"

#include "engine/core/ContentCheck.h"
#include "engine/core/GameObject.h"
#include "game/spending/ISpendable.h"

SW_DEFINE_TYPE(BuildArea)

void BuildArea::OnEnable() {
    // The table must be filled first, because Initiate hands it to the panel; Initiate also sets
    // what Target returns.
    FillTable(RequiredItems);
    Initiate(false);
    const bool built = HasBuilt();
    if (built) gameObject().SetActive(false);
    if (ISpendable* target = Target()) target->Unlock(built);
    if (built && LinkedArea) LinkedArea->gameObject().SetActive(true);
}

void BuildArea::Finish() {
    SpendArea::Finish();
    gameObject().SetActive(false);
    if (LinkedArea) LinkedArea->gameObject().SetActive(true);
}

void BuildArea::CheckAuthoring(sw::ContentCheck& check) const {
    bool seen[kItemTypeCount] = {};
    // FillTable stops at the first entry of a kind, so entries of 5 and 3 would charge only 5.
    for (const RequiredItem& r : RequiredItems) {
        bool& s = seen[static_cast<size_t>(r.Type)];
        if (s) check.Problem(*this, std::string("RequiredItems lists ") + ItemTypeName(r.Type) + " twice");
        s = true;
    }
}
