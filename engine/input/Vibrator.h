#pragma once
// The device's vibration motor, where there is one (SdlVibrator); the headless shell
// counts pulses instead (RecordingVibrator), for tests.

namespace sw {

class Vibrator {
public:
    virtual ~Vibrator() = default;
    virtual bool Available() const = 0;
    // One buzz of `strength` (0..1) for `ms` milliseconds.
    virtual void Pulse(float strength, unsigned ms) = 0;
};

}  // namespace sw
