#pragma once
// The player's two switches, sound effects and vibration, kept in the settings store as
// flags that read as on until the player turns them off.
#include <string>

namespace sw {
class SettingsStore;
}

namespace SharedUI {

class Settings {
public:
    static constexpr const char* SfxKey = "sfx";
    static constexpr const char* VibrationKey = "vibration";

    static bool IsSFXOn(const sw::SettingsStore& store);
    static void SetIsSFXOn(sw::SettingsStore& store, bool value);
    static bool IsVibrationOn(const sw::SettingsStore& store);
    static void SetIsVibrationOn(sw::SettingsStore& store, bool value);
};

}  // namespace SharedUI
