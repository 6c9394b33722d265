#pragma once
// An animation clip: curves that drive transform properties and active flags of objects
// named by path below the animated object, plus timed events that call an operation by name.
#include "engine/anim/AnimationCurve.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

enum class TrackProperty : uint8_t {
    Position,  // local position
    Rotation,  // local rotation, Euler angles in degrees
    Scale,     // local scale
    Active,    // the object's own active flag (step curve, on above 0.5)
    Field,     // a float, vector or colour field of a component, by its schema name
};

struct AnimationTrack {
    std::string path;  // "" = the animated object itself, "A/B" = its descendant B under child A
    TrackProperty property = TrackProperty::Position;
    // Field: the component's type name and the field's schema name ("Image", "color").
    std::string component;
    std::string field;
    // Position/rotation/scale: curves for x, y, z, only those in axisMask are animated.
    // Field: one curve per channel (x y z w, or r g b a). Active: curves[0].
    std::array<AnimationCurve, 4> curves;
    uint8_t axisMask = 0;  // bit 0 = x, bit 1 = y, bit 2 = z, bit 3 = w
};

// {"path": "Lid", "property": "rotation", "x": curve, "y": curve, "z": curve}
// {"path": "Lamp", "property": "active", "curve": curve}
// {"path": "Bar", "property": "Image.fillAmount", "curve": curve}
// {"path": "Bar", "property": "Image.color", "a": curve}   channels x y z w or r g b a
// The property says which curves the track takes, so it has a reader of its own.
template <>
struct FieldTraits<AnimationTrack> {
    static void Read(const nlohmann::json& j, AnimationTrack& v, ReadContext& ctx);
    static void Copy(const AnimationTrack& a, AnimationTrack& b, const CloneMap&) { b = a; }
};

struct AnimationEvent {
    enum class Parameter : uint8_t { None, String, Float, Int };

    float time = 0.0f;
    std::string functionName;
    Parameter parameter = Parameter::None;  // which of the values below was authored
    std::string stringParameter;
    float floatParameter = 0.0f;
    int intParameter = 0;

    // {"time": 0.5, "functionName": "Step", "stringParameter": "left"}: at most one parameter.
    static void Describe(Schema<AnimationEvent>& s);
};

class AnimationClip {
public:
    std::string name;
    float length = 0.0f;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;  // kept sorted by time

    // {"name": "walk", "length": 1, "loop": true, "tracks": [track, ...], "events": [event, ...]}
    // "length" defaults to the last key or event time; events are kept sorted by time.
    static void Describe(Schema<AnimationClip>& s);

    // Sorts events by time; call after building events in code.
    void SortEvents();
};

}  // namespace sw
