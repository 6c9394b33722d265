/*
 * Keeps the flag in memory beside the stored one, so that it can be written back: Start loads it,
 * OnClick flips and stores it, Rewrite restores it.
 */
#include "game/presentation/SettingSwitch.h"

#include "engine/core/World.h"
#include "engine/store/StoreSystem.h"
#include "engine/ui/Image.h"
#include "game/core/LevelLoad.h"

namespace SharedUI {

SW_DEFINE_TYPE(SettingSwitch)

void SettingSwitch::Describe(sw::Schema<SettingSwitch>& s) {
    s.Field("image", &SettingSwitch::image).Op("OnClick", &SettingSwitch::OnClick);
}

void SettingSwitch::Start() {
    const sw::SettingsStore& store = sw::StoreOf(world());
    value_ = Read(store);
    // Read gives a value even for a missing key, so the key's presence has to be asked separately.
    stored_ = store.HasKey(Key());
    LevelLoad::OnPermanantSaveData += sw::Bind<&SettingSwitch::Rewrite>(this);
    UpdateIcon();
}

void SettingSwitch::OnClick() {
    sw::SettingsStore& store = sw::StoreOf(world());
    // Flips the stored value, not value_, so a change made elsewhere since Start is respected.
    value_ = !Read(store);
    Write(store, value_);
    stored_ = true;
    UpdateIcon();
}

void SettingSwitch::UpdateIcon() {
    if (sw::UiImage* i = image.Get()) i->sprite = value_ ? OnSprite() : OffSprite();
}

void SettingSwitch::Rewrite() {
    if (stored_) Write(sw::StoreOf(world()), value_);
}

}  // namespace SharedUI
