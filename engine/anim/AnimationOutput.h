#pragma once
// What an animation runtime produces each update: values for the object layer to apply,
// and the sink that receives clip events as they are crossed.
#include "engine/anim/AnimationClip.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string_view>

namespace sw {

struct AnimatedValue {
    uint32_t pathIndex = 0;  // index into the runtime's Paths(): resolve paths once, not per frame
    std::string_view path;   // the same path as text
    TrackProperty property = TrackProperty::Position;
    uint8_t axisMask = 0;    // which of value.x/y/z are animated (others keep the object's value)
    glm::vec3 value{0.0f};   // position, Euler degrees or scale
    bool active = false;     // for TrackProperty::Active
    glm::vec4 channels{0.0f};              // for TrackProperty::Field
    const AnimationTrack* track = nullptr;  // the track sampled (a Field track names its field)
};

class AnimationEventSink {
public:
    virtual ~AnimationEventSink() = default;
    virtual void OnAnimationEvent(const AnimationEvent& event) = 0;
};

// A sink that drops every event.
class NullEventSink final : public AnimationEventSink {
public:
    void OnAnimationEvent(const AnimationEvent&) override {}
};

}  // namespace sw
