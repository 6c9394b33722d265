/*
 * Lends the camera to a building or another transform for FocusDuration, then returns it to the
 * player. Focus unplugs the player, retargets the rig and schedules FinishFocus, which undoes
 * both. Buildings already shown are kept in FocusedBuildings, loaded in Awake and written back
 * when LevelLoad raises its save signal.
 */
#include "game/camera/CameraFocusManager.h"

#include "engine/core/StaticState.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/store/StoreSystem.h"
#include "game/core/LevelLoad.h"
#include "game/core/PrefsCodec.h"
#include "game/camera/CameraController.h"
#include "game/items/PlayerController.h"
#include "game/spending/BuildingTag.h"

SW_DEFINE_TYPE(CameraFocusManager)

sw::Ref<CameraFocusManager> CameraFocusManager::Instance;
SW_STATIC_STATE(CameraFocusManager, &CameraFocusManager::ResetStatics,
                [] { return std::string(CameraFocusManager::Instance ? "Instance set" : "Instance none"); });

void CameraFocusManager::Awake() {
    Instance = this;
    Controller = gameObject().GetComponent<CameraController>();
    // The store holds plain enum numbers, so renumbering BuildingType would change which buildings
    // an existing save counts as shown.
    FocusedBuildings.clear();
    for (int32_t v : PrefsCodec::GetIntArray(sw::StoreOf(world()), Focused_KEY))
        FocusedBuildings.push_back(static_cast<BuildingType>(v));
}

void CameraFocusManager::Start() {
    CameraController* rig = Controller.Get();
    if (!rig) throw sw::GameError(Label() + " has no camera rig on its object");
    // The only place the offset is measured; later retargets pass false, so every target is framed
    // as the player was at start.
    if (PlayerController* player = PlayerController::Instance.Get()) rig->SetTarget(&player->transform(), true);
    LevelLoad::OnPermanantSaveData += sw::Bind<&CameraFocusManager::SaveData>(this);
}

void CameraFocusManager::SaveData() {
    savedKinds_.clear();
    for (BuildingType b : FocusedBuildings) savedKinds_.push_back(static_cast<int32_t>(b));
    PrefsCodec::SetIntArray(sw::StoreOf(world()), Focused_KEY, savedKinds_);
}

// A null target leaves the rig standing still until FinishFocus runs.
void CameraFocusManager::Focus(sw::Transform* target) {
    if (PlayerController* player = PlayerController::Instance.Get()) player->Plug(false);
    if (CameraController* rig = Controller.Get()) rig->SetTarget(target, false);
    // A later request keeps the camera for its whole time: the earlier end is dropped.
    CancelInvoke("FinishFocus");
    Invoke("FinishFocus", FocusDuration);
}

void CameraFocusManager::SetTemporaryFocus(BuildingType building) {
    if (std::find(FocusedBuildings.begin(), FocusedBuildings.end(), building) != FocusedBuildings.end()) return;
    // Recorded before the camera moves, so a second request for the same building does nothing,
    // even during the first focus.
    FocusedBuildings.push_back(building);
    Focus(BuildingTag::GetTrasnform(building));
}

void CameraFocusManager::SetTemporaryFocus(sw::Transform* Target) {
    sw::Log::Info("set focus");
    Focus(Target);
}

// Ends a focus early by handing the camera back; unlike FinishFocus, it leaves the player's plug
// state alone.
void CameraFocusManager::DropFocus() {
    CancelInvoke("FinishFocus");
    PlayerController* player = PlayerController::Instance.Get();
    if (CameraController* rig = Controller.Get(); rig && player) rig->SetTarget(&player->transform(), false);
}

void CameraFocusManager::FinishFocus() {
    PlayerController* player = PlayerController::Instance.Get();
    if (!player) return;
    if (CameraController* rig = Controller.Get()) rig->SetTarget(&player->transform(), false);
    player->Plug(true);
}
