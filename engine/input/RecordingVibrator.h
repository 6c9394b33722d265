#pragma once
// A motor that only counts its pulses: the headless shell's, for tests.
#include "engine/input/Vibrator.h"

namespace sw {

class RecordingVibrator final : public Vibrator {
public:
    bool Available() const override { return true; }
    void Pulse(float, unsigned) override { ++pulses; }
    int pulses = 0;
};

}  // namespace sw
