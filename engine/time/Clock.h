#pragma once
// Game time. `time` and `deltaTime` are scaled by `timeScale`; headless runs advance the
// clock by a fixed frame time so every run is repeatable.
#include <cstdint>

namespace sw {

struct Clock {
    double time = 0.0;             // game seconds since the world started
    float deltaTime = 0.0f;        // game seconds of this frame (fixedDeltaTime inside FixedUpdate)
    float unscaledDeltaTime = 0.0f;
    float fixedDeltaTime = 0.02f;  // length of one physics step
    double fixedTime = 0.0;        // game time of the last physics step
    float timeScale = 1.0f;
    float maximumDeltaTime = 1.0f / 3.0f;  // a long stall is not replayed as many physics steps
    // No frame runs more physics steps than this, whatever the time scale: beyond it the
    // physics clock drops the time it is behind instead of catching up (which could take
    // longer than the frame itself, frame after frame).
    int maximumPhysicsSteps = 64;
    uint64_t frameCount = 0;
    bool inFixedStep = false;

    // Advances by one frame of `realSeconds`; returns the scaled frame time.
    float BeginFrame(float realSeconds) {
        if (realSeconds < 0.0f) realSeconds = 0.0f;
        if (realSeconds > maximumDeltaTime) realSeconds = maximumDeltaTime;
        unscaledDeltaTime = realSeconds;
        frameDelta_ = realSeconds * timeScale;
        deltaTime = frameDelta_;
        time += frameDelta_;
        ++frameCount;
        return frameDelta_;
    }
    float frameDelta() const { return frameDelta_; }

private:
    float frameDelta_ = 0.0f;
};

}  // namespace sw
