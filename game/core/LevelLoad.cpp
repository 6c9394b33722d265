#include "game/core/LevelLoad.h"

#include "engine/core/StaticState.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/store/StoreSystem.h"

SW_DEFINE_TYPE(LevelLoad)

int32_t LevelLoad::CurrentLevel = 0;
sw::Callback<> LevelLoad::OnSaveData;
sw::Callback<> LevelLoad::OnPermanantSaveData;
sw::Callback<> LevelLoad::OnSceneChange;
sw::Ref<LevelLoad> LevelLoad::loader_;
// The level number is carried over on purpose; what the signals hold is not.
SW_STATIC_STATE(LevelLoad, &LevelLoad::ResetStatics, [] {
    return "OnSaveData " + std::to_string(LevelLoad::OnSaveData.Count()) + ", OnPermanantSaveData " +
           std::to_string(LevelLoad::OnPermanantSaveData.Count()) + ", OnSceneChange " +
           std::to_string(LevelLoad::OnSceneChange.Count());
});

void LevelLoad::ResetStatics() {
    CurrentLevel = 0;
    OnSaveData.Clear();
    OnPermanantSaveData.Clear();
    OnSceneChange.Clear();
    loader_.Reset();
}

void LevelLoad::Awake() {
    loader_ = this;
    const int32_t stored = sw::StoreOf(world()).GetInt(LevelKey, 0);
    // Every per-level table has an entry for levels 0 to the last only; a damaged value
    // would leave a level that can never end.
    CurrentLevel = std::clamp(stored, 0, kLastLevel);
    if (CurrentLevel != stored)
        sw::Log::Error(std::string(LevelKey) + " holds " + std::to_string(stored) + ", which is no level; playing level " +
                       std::to_string(CurrentLevel));
}

void LevelLoad::Start() {
    world().LoadScene(kGameScene);
    world().DontDestroyOnLoad(gameObject());
    if (AutosaveInterval > 0) StartRoutine(Autosave());
}

sw::Routine LevelLoad::Autosave() {
    for (;;) {
        co_await sw::WaitForSeconds{AutosaveInterval};
        RaiseSaves();
    }
}

void LevelLoad::RaiseSaves() {
    OnSaveData.Invoke();
    OnPermanantSaveData.Invoke();
}

void LevelLoad::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus) RaiseSaves();
}

void LevelLoad::OnApplicationQuit() { RaiseSaves(); }

void LevelLoad::LoadNextLevel() {
    LevelLoad* self = loader_.Get();
    if (!self) throw sw::GameError("LoadNextLevel: there is no level loader");
    sw::SettingsStore& store = sw::StoreOf(self->world());
    // The wipe, the permanent keys written back and the new level reach the file in one
    // transaction: an error before it is committed puts the store back as the old level
    // left it, and a game killed anywhere in between starts on the old level again.
    sw::SettingsStore::Transaction change(store);
    const int32_t level = CurrentLevel;
    try {
        OnSceneChange.Invoke();
        OnSceneChange.Clear();
        store.DeleteAll();
        OnPermanantSaveData.Invoke();
        OnPermanantSaveData.Clear();
        OnSaveData.Clear();
        CurrentLevel = level >= kLastLevel ? kLastLevel : level + 1;
        store.SetInt(LevelKey, CurrentLevel);
    } catch (...) {
        CurrentLevel = level;
        throw;
    }
    change.Commit();
    self->world().LoadScene(kGameScene);
}
