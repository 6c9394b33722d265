#pragma once
// An animation clip: curves that drive transform properties and active flags of objects
// named by path below the animated object, plus timed events that call an operation by name.
#include "engine/anim/AnimationCurve.h"

#include <nlohmann/json_fwd.hpp>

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

struct AnimationEvent {
    enum class Parameter : uint8_t { None, String, Float, Int };

    float time = 0.0f;
    std::string functionName;
    Parameter parameter = Parameter::None;  // which of the values below was authored
    std::string stringParameter;
    float floatParameter = 0.0f;
    int intParameter = 0;
};

class AnimationClip {
public:
    std::string name;
    float length = 0.0f;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;  // kept sorted by time

    // {"length":1, "loop":true,
    //  "tracks":[{"path":"Lid","property":"rotation","x":curve,"y":curve,"z":curve},
    //            {"path":"Lamp","property":"active","curve":curve},
    //            {"path":"Bar","property":"Image.fillAmount","curve":curve},
    //            {"path":"Bar","property":"Image.color","a":curve}],
    //  "events":[{"time":0.5,"functionName":"Step","stringParameter":"left"}]}
    // "length" defaults to the last key or event time. Errors throw std::runtime_error naming
    // `origin` (a file or asset name) and the JSON path.
    static AnimationClip FromJson(const nlohmann::json& j, std::string_view origin = "");
    // Same, for a clip nested in another asset: errors name `path` inside it.
    static AnimationClip FromJsonAt(const nlohmann::json& j, const std::string& path);

    // Sorts events by time; call after building events in code.
    void SortEvents();
};

}  // namespace sw
