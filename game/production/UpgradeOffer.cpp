/*
 * Once a frame, raises a working factory's offer unless its current or desired level already
 * reaches OfferedLevel.
 */
#include "game/production/UpgradeOffer.h"

SW_DEFINE_TYPE(UpgradeOffer)

void UpgradeOffer::LateUpdate() {
    Factory* f = Target.Get();
    if (!f || !f->IsWorking() || f->CurrentLevel >= OfferedLevel || f->DesiredLevel >= OfferedLevel) return;
    f->UnlockUpgrade(OfferedLevel);
}
