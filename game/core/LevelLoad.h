#pragma once
// The one object that outlives every level: boots the game scene, holds the level number
// and owns the save cycle (level-scoped and permanent save signals, scene change, and an
// autosave that raises the save signals every AutosaveInterval seconds of play).
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Callback.h"
#include "engine/core/TypeRegistry.h"
#include "engine/time/Routine.h"

class LevelLoad : public sw::Behaviour {
    SW_TYPE(LevelLoad)
public:
    static int32_t CurrentLevel;
    static sw::Callback<> OnSaveData;
    static sw::Callback<> OnPermanantSaveData;
    static sw::Callback<> OnSceneChange;
    static constexpr const char* LevelKey = "Level_";
    static constexpr int32_t kLastLevel = 7;
    // The kind of level that tables indexed by CurrentLevel are indexed by.
    static constexpr const char* kGameLevels = "level";
    static constexpr int kGameScene = 1;

    // Seconds of play between two autosaves (0 or less: none). An app killed without a
    // lifecycle event loses at most this much.
    float AutosaveInterval = 30.0f;

    // Advances to the next level: caches dropped, store wiped, permanent state written
    // back, level raised and stored, game scene reloaded.
    static void LoadNextLevel();
    // Raises both save signals, as a focus loss does. For whoever writes a flag at once
    // that depends on where the items are (a completed area): the state around it then
    // reaches the store in the same commit, so a game killed right after neither loses
    // nor duplicates the items that paid for it.
    static void SaveNow() { RaiseSaves(); }
    // Puts the static state back as a fresh process has it (tests).
    static void ResetStatics();

    void Awake() override;
    void Start() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationQuit() override;

    static void Describe(sw::Schema<LevelLoad>& s) { s.Field("AutosaveInterval", &LevelLoad::AutosaveInterval); }

private:
    static void RaiseSaves();
    sw::Routine Autosave();
    // The live loader, through which the static operations reach the world and its store.
    static sw::Ref<LevelLoad> loader_;
};
