/*
 * Supplies the shared switch with what is particular to sound effects: how the value is read and
 * written, its key and its two icons. Clicking and icon changes stay in the base.
 */
#pragma once
// The sound-effects switch of the settings menu.
#include "game/presentation/SettingSwitch.h"
#include "game/core/Settings.h"
#include "engine/ui/SpriteAsset.h"

namespace SharedUI {

class SFXSettingBtn : public SettingSwitch {
    SW_TYPE(SFXSettingBtn)
public:
    sw::Ref<sw::SpriteAsset> sfxOnSprite;
    sw::Ref<sw::SpriteAsset> sfxOffSprite;

    static void Describe(sw::Schema<SFXSettingBtn>& s) {
        s.Base<SettingSwitch>()
            .Field("sfxOnSprite", &SFXSettingBtn::sfxOnSprite)
            .Field("sfxOffSprite", &SFXSettingBtn::sfxOffSprite);
    }

protected:
    bool Read(const sw::SettingsStore& store) const override { return Settings::IsSFXOn(store); }
    void Write(sw::SettingsStore& store, bool value) const override { Settings::SetIsSFXOn(store, value); }
    // Has to be the key behind Read and Write, because the base writes this one back on the save
    // signal.
    const char* Key() const override { return Settings::SfxKey; }
    sw::SpriteAsset* OnSprite() const override { return sfxOnSprite.Get(); }
    sw::SpriteAsset* OffSprite() const override { return sfxOffSprite.Get(); }
};

}  // namespace SharedUI
