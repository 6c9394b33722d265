/*
 * Defines the sound-effects switch's type; its behaviour is inline in the header.
 */
#include "game/presentation/SFXSettingBtn.h"

namespace SharedUI {
SW_DEFINE_TYPE(SFXSettingBtn)
}
