#pragma once
// Offers a building's upgrades up to OfferedLevel while it works, standing in for the
// research grants that will raise it: whenever the building's offer has fallen below
// OfferedLevel (a fresh load, or the wrapping factory, which closes its offer after each
// level), it is raised again.
#include "game/spending/Factory.h"

class UpgradeOffer : public sw::Behaviour {
    SW_TYPE(UpgradeOffer)
public:
    sw::Ref<Factory> Target;
    int32_t OfferedLevel = 0;

    void LateUpdate() override;

    static void Describe(sw::Schema<UpgradeOffer>& s) {
        s.Field("Target", &UpgradeOffer::Target).Field("OfferedLevel", &UpgradeOffer::OfferedLevel);
    }
};
