#pragma once
// Moves the camera to another object for a while, the player's input switched off
// meanwhile, then back to the player. Each building kind is shown this way once in the
// game's life; the kinds already shown are kept across levels.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "game/core/GameTypes.h"

class CameraController;

class CameraFocusManager : public sw::Behaviour {
    SW_TYPE(CameraFocusManager)
public:
    static sw::Ref<CameraFocusManager> Instance;
    float FocusDuration = 2.5f;
    sw::Ref<CameraController> Controller;
    std::vector<BuildingType> FocusedBuildings;
    static constexpr const char* Focused_KEY = "FocuesBuildings";

    void SetTemporaryFocus(BuildingType building);
    void SetTemporaryFocus(sw::Transform* Target);
    void FinishFocus();
    // Ends a focus now without giving the input back: for a sequence that has taken the
    // player's input itself (boarding the sleigh), which a pending end must not plug in.
    void DropFocus();

    void Awake() override;
    void Start() override;
    void SaveData();

    static void ResetStatics() { Instance.Reset(); }
    static void Describe(sw::Schema<CameraFocusManager>& s) {
        s.Field("FocusDuration", &CameraFocusManager::FocusDuration).Op("FinishFocus", &CameraFocusManager::FinishFocus);
    }

private:
    void Focus(sw::Transform* target);

    std::vector<int32_t> savedKinds_;  // SaveData's array, refilled at every autosave
};
