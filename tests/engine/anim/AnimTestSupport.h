#pragma once
// Shared helpers for the animation tests: an event recorder and clip builders.
#include "engine/anim/AnimationOutput.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sw::test {

// Records every event with the total time that had been fed to the runtime when it fired.
struct EventRecorder : AnimationEventSink {
    std::vector<std::string> names;
    std::vector<double> at;
    double clock = 0.0;
    std::function<void(const AnimationEvent&)> onEvent;

    void OnAnimationEvent(const AnimationEvent& e) override {
        names.push_back(e.functionName);
        at.push_back(clock);
        if (onEvent) onEvent(e);
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (const std::string& s : names) n += s == name;
        return n;
    }
};

inline AnimationEvent Event(float time, std::string name) {
    AnimationEvent e;
    e.time = time;
    e.functionName = std::move(name);
    return e;
}

inline std::shared_ptr<AnimationClip> MakeClip(std::string name, float length, bool loop,
                                               std::vector<AnimationEvent> events = {}) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->length = length;
    clip->loop = loop;
    clip->events = std::move(events);
    clip->SortEvents();
    return clip;
}

}  // namespace sw::test
