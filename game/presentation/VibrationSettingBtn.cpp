/*
 * Defines the vibration switch's type; its behaviour is inline in the header.
 */
#include "game/presentation/VibrationSettingBtn.h"

namespace SharedUI {
SW_DEFINE_TYPE(VibrationSettingBtn)
}
