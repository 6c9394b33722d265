#pragma once
// The browser's vibration call, where the browser has one (Android's browsers; desktop
// browsers and iOS have none). The strength cannot be set: a pulse is a buzz of its
// length. Compiled into the web build only.
#ifdef __EMSCRIPTEN__
#include "engine/input/Vibrator.h"

namespace sw {

class WebVibrator final : public Vibrator {
public:
    WebVibrator();
    bool Available() const override { return available_; }
    void Pulse(float strength, unsigned ms) override;

private:
    bool available_ = false;
};

}  // namespace sw

#endif
