/*
 * Restores a one-time purchase on enable; once it is paid, the area hides and opens the next one
 * in its chain.
 */
#include "game/spending/BuildArea.h"

#include "engine/core/Callback.h"
#include "engine/core/ContentCheck.h"
#include "engine/core/GameObject.h"
#include "game/spending/ISpendable.h"

SW_DEFINE_TYPE(BuildArea)

void BuildArea::OnEnable() {
    // Filled first, since Initiate hands this table to the panel; Initiate also sets what Target()
    // returns below.
    FillTable(RequiredItems);
    Initiate(false);
    const bool built = HasBuilt();
    if (built) gameObject().SetActive(false);
    // A building that fails to come up is logged; the areas linked after it still open,
    // so the level stays playable.
    if (ISpendable* target = Target()) {
        try {
            target->Unlock(built);
        } catch (...) {
            sw::ReportHandlerError(Id(), "Unlock", std::current_exception());
        }
    }
    if (built && LinkedArea) LinkedArea->gameObject().SetActive(true);
}

void BuildArea::Finish() {
    // Stores the built flag that OnEnable reads at the next restore.
    SpendArea::Finish();
    gameObject().SetActive(false);
    if (LinkedArea) LinkedArea->gameObject().SetActive(true);
}

void BuildArea::CheckAuthoring(sw::ContentCheck& check) const {
    bool seen[kItemTypeCount] = {};
    for (const RequiredItem& r : RequiredItems) {
        bool& s = seen[static_cast<size_t>(r.Type)];
        // FillTable stops at the first authored entry of a kind: 5 then 3 would cost 5, not 8.
        if (s) check.Problem(*this, std::string("RequiredItems lists ") + ItemTypeName(r.Type) + " twice");
        s = true;
    }
}
