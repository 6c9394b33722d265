#pragma once
// SDL's haptic rumble (phones route their vibrator through it). Without a device a pulse
// does nothing.
#include <SDL.h>

#include "engine/input/Vibrator.h"

namespace sw {

class SdlVibrator final : public Vibrator {
public:
    SdlVibrator();
    ~SdlVibrator() override;
    SdlVibrator(const SdlVibrator&) = delete;
    SdlVibrator& operator=(const SdlVibrator&) = delete;
    bool Available() const override { return haptic_ != nullptr; }
    void Pulse(float strength, unsigned ms) override;

private:
    SDL_Haptic* haptic_ = nullptr;
};

}  // namespace sw
