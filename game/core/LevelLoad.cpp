#include "game/core/LevelLoad.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/store/StoreSystem.h"

SW_DEFINE_TYPE(LevelLoad)

int32_t LevelLoad::CurrentLevel = 0;
sw::Callback<> LevelLoad::OnSaveData;
sw::Callback<> LevelLoad::OnPermanantSaveData;
sw::Callback<> LevelLoad::OnSceneChange;
sw::Ref<LevelLoad> LevelLoad::loader_;

void LevelLoad::ResetStatics() {
    CurrentLevel = 0;
    OnSaveData.Clear();
    OnPermanantSaveData.Clear();
    OnSceneChange.Clear();
    loader_.Reset();
}

void LevelLoad::Awake() {
    loader_ = this;
    CurrentLevel = sw::StoreOf(world()).GetInt(LevelKey, 0);
}

void LevelLoad::Start() {
    world().LoadScene(kGameScene);
    world().DontDestroyOnLoad(gameObject());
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
    OnSceneChange.Invoke();
    OnSceneChange.Clear();
    store.DeleteAll();
    OnPermanantSaveData.Invoke();
    OnPermanantSaveData.Clear();
    OnSaveData.Clear();
    CurrentLevel = std::min(CurrentLevel + 1, kLastLevel);
    store.SetInt(LevelKey, CurrentLevel);
    self->world().LoadScene(kGameScene);
}
