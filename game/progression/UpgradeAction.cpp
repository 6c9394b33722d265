#include "game/progression/UpgradeAction.h"

#include "engine/core/Behaviour.h"
#include "game/input/CameraFocusManager.h"
#include "game/items/PlayerController.h"
#include "game/spending/BuildArea.h"
#include "game/spending/BuildingTag.h"
#include "game/spending/Factory.h"

SW_DEFINE_TYPE(UpgradeAction)
SW_DEFINE_TYPE(UpgradeAction_Player)
SW_DEFINE_TYPE(UpgradeAction_Unlock)
SW_DEFINE_TYPE(UpgradeAction_Upgrade)

void UpgradeAction::Action(bool) {
    throw sw::GameError("upgrade action " + path() + " is of no kind: author one of the four rung kinds");
}

void UpgradeAction_Player::Action(bool) {
    PlayerController* player = PlayerController::Instance.Get();
    if (!player) throw sw::GameError("upgrade action " + path() + ": there is no player to raise");
    player->SetPlayerLevel(Level);
}

void UpgradeAction_Unlock::Action(bool) {
    if (CameraFocusManager* focus = CameraFocusManager::Instance.Get()) focus->SetTemporaryFocus(Type);
    BuildArea* area = BuildingTag::GetBuildArea(Type);
    if (!area) throw sw::GameError("upgrade action " + path() + ": the building has no build area to reveal");
    area->gameObject().SetActive(true);
}

void UpgradeAction_Upgrade::Action(bool) {
    Factory* building = BuildingTag::GetFactory(TargetBuilding);
    if (!building) throw sw::GameError("upgrade action " + path() + ": the building has no factory part to upgrade");
    building->UnlockUpgrade(UpgradeLevel);
}
