#pragma once
// The device's vibration motor, where there is one: SDL's haptic rumble (phones route
// their vibrator through it). Without a device a pulse does nothing. The headless shell
// counts pulses instead, for tests.
#include <SDL.h>

namespace sw {

class Vibrator {
public:
    virtual ~Vibrator() = default;
    virtual bool Available() const = 0;
    // One buzz of `strength` (0..1) for `ms` milliseconds.
    virtual void Pulse(float strength, unsigned ms) = 0;
};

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

class RecordingVibrator final : public Vibrator {
public:
    bool Available() const override { return true; }
    void Pulse(float, unsigned) override { ++pulses; }
    int pulses = 0;
};

}  // namespace sw
