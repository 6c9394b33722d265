#pragma once
// The one object that outlives every level: boots the game scene, holds the level number
// and owns the save cycle (level-scoped and permanent save signals, scene change).
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Callback.h"
#include "engine/core/TypeRegistry.h"

class LevelLoad : public sw::Behaviour {
    SW_TYPE(LevelLoad)
public:
    static int32_t CurrentLevel;
    static sw::Callback<> OnSaveData;
    static sw::Callback<> OnPermanantSaveData;
    static sw::Callback<> OnSceneChange;
    static constexpr const char* LevelKey = "Level_";
    static constexpr int32_t kLastLevel = 7;
    static constexpr int kGameScene = 1;

    // Advances to the next level: caches dropped, store wiped, permanent state written
    // back, level raised and stored, game scene reloaded.
    static void LoadNextLevel();
    // Puts the static state back as a fresh process has it (tests).
    static void ResetStatics();

    void Awake() override;
    void Start() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationQuit() override;

    static void Describe(sw::Schema<LevelLoad>&) {}

private:
    static void RaiseSaves();
    // The live loader, through which the static operations reach the world and its store.
    static sw::Ref<LevelLoad> loader_;
};
