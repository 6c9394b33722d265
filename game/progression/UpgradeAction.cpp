/*
 * Holds the effects a research station rung can have: raising the player, revealing a build area,
 * unlocking a factory upgrade or spawning a bot. The station calls Action with New true for a
 * purchase and false for a replay, so an effect must also work while a level is being restored.
 * Missing objects are reported by throwing GameError, which the station catches and logs before
 * going on to the next rung.
 */
#include "game/progression/UpgradeAction.h"

#include "engine/core/Behaviour.h"
#include "game/bots/Bot.h"
#include "game/production/AgentBase.h"
#include "game/production/GreenHouse.h"
#include "game/camera/CameraFocusManager.h"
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
    // Passes a fixed level, not an increment, so replaying the rung asks for the same level again.
    player->SetPlayerLevel(Level);
}

// The flag is ignored, so a replay requests the same camera focus as a purchase.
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

SW_DEFINE_TYPE(UpgradeAction_SpawnBot)

void UpgradeAction_SpawnBot::Describe(sw::Schema<UpgradeAction_SpawnBot>& s) {
    s.Base<UpgradeAction>().Field("botPrefab", &UpgradeAction_SpawnBot::botPrefab).Field("Num", &UpgradeAction_SpawnBot::Num);
}

void UpgradeAction_SpawnBot::Action(bool New) {
    Bot* prefab = botPrefab.Get();
    if (!prefab) throw sw::GameError("upgrade action " + path() + " has no bot template (botPrefab)");
    Vec3 at(0.0f);
    if (New) {
        AgentBase* base = AgentBase::Instance.Get();
        if (!base) throw sw::GameError("upgrade action " + path() + ": there is no agent base for the bot to start from");
        at = base->transform().position();
    } else {
        // The cast gives null both when no factory is found and when it is not a GreenHouse, so
        // one test covers both.
        auto* greenHouse = dynamic_cast<GreenHouse*>(BuildingTag::GetFactory(BuildingType::GreenHouse));
        if (!greenHouse || !greenHouse->BotPoint)
            throw sw::GameError("upgrade action " + path() + ": the greenhouse has no BotPoint for the bots' row");
        // Replayed bots line up along world X, 6 units apart: Num 0 stands at BotPoint, Num 2
        // stands 12 units further.
        at = greenHouse->BotPoint->position() + Vec3(1.0f, 0.0f, 0.0f) * (static_cast<float>(Num) * 6.0f);
    }
    Bot* bot = prefab->Create(at);
    // Only a newly bought bot with Num 0 draws the camera; replays leave it alone.
    if (New && Num == 0)
        if (CameraFocusManager* focus = CameraFocusManager::Instance.Get()) focus->SetTemporaryFocus(&bot->transform());
}
