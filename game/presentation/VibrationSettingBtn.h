/*
 * Adapts the shared switch to the vibration setting by answering its hooks for value, key and
 * icons. It keeps no state beyond the two sprite references, since the current value lives in the
 * base and the store.
 */
#pragma once
// The vibration switch of the settings menu.
#include "game/presentation/SettingSwitch.h"
#include "game/core/Settings.h"
#include "engine/ui/SpriteAsset.h"

namespace SharedUI {

class VibrationSettingBtn : public SettingSwitch {
    SW_TYPE(VibrationSettingBtn)
public:
    sw::Ref<sw::SpriteAsset> vibrateOnSprite;
    sw::Ref<sw::SpriteAsset> vibrateOffSprite;

    static void Describe(sw::Schema<VibrationSettingBtn>& s) {
        s.Base<SettingSwitch>()
            .Field("vibrateOnSprite", &VibrationSettingBtn::vibrateOnSprite)
            .Field("vibrateOffSprite", &VibrationSettingBtn::vibrateOffSprite);
    }

protected:
    bool Read(const sw::SettingsStore& store) const override { return Settings::IsVibrationOn(store); }
    void Write(sw::SettingsStore& store, bool value) const override { Settings::SetIsVibrationOn(store, value); }
    // Must match the entry that Read and Write work on, or the base would preserve a different
    // setting across levels.
    const char* Key() const override { return Settings::VibrationKey; }
    sw::SpriteAsset* OnSprite() const override { return vibrateOnSprite.Get(); }
    sw::SpriteAsset* OffSprite() const override { return vibrateOffSprite.Get(); }
};

}  // namespace SharedUI
