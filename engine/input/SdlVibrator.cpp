/*
 * Claims the first haptic device that can rumble and plays each pulse on it.
 */
#include "engine/input/SdlVibrator.h"

#include <algorithm>

namespace sw {

SdlVibrator::SdlVibrator() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return;
    for (int i = 0; i < SDL_NumHaptics() && !haptic_; ++i) {
        haptic_ = SDL_HapticOpen(i);
        // A device can open yet lack rumble support; closing it and clearing the pointer lets the
        // loop try the next.
        if (haptic_ && SDL_HapticRumbleInit(haptic_) != 0) {
            SDL_HapticClose(haptic_);
            haptic_ = nullptr;
        }
    }
}

SdlVibrator::~SdlVibrator() {
    if (haptic_) SDL_HapticClose(haptic_);
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlVibrator::Pulse(float strength, unsigned ms) {
    if (haptic_) SDL_HapticRumblePlay(haptic_, std::clamp(strength, 0.0f, 1.0f), ms);
}

}  // namespace sw
