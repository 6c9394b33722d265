/*
 * Holds no state of its own: each call goes to the store passed in, and the getters' default of
 * true covers a key never written.
 */
#include "game/core/Settings.h"

#include "game/core/PrefsCodec.h"

namespace SharedUI {

bool Settings::IsSFXOn(const sw::SettingsStore& store) { return PrefsCodec::GetBool(store, SfxKey, true); }
void Settings::SetIsSFXOn(sw::SettingsStore& store, bool value) { PrefsCodec::SetBool(store, SfxKey, value); }
bool Settings::IsVibrationOn(const sw::SettingsStore& store) { return PrefsCodec::GetBool(store, VibrationKey, true); }
void Settings::SetIsVibrationOn(sw::SettingsStore& store, bool value) {
    PrefsCodec::SetBool(store, VibrationKey, value);
}

}  // namespace SharedUI
