#pragma once
// A keyframed float curve: cubic Hermite between keys, held flat outside them.
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace sw {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;   // slope arriving at the key
    float outTangent = 0.0f;  // slope leaving the key

    // Authored as [time, value], [time, value, inTangent, outTangent] or an object with
    // those names (tangents default to 0).
    static void Describe(Schema<Keyframe>& s);
};

template <>
struct FieldTraits<Keyframe> {
    static void Read(const nlohmann::json& j, Keyframe& v, ReadContext& ctx);
    static void Copy(const Keyframe& a, Keyframe& b, const CloneMap&) { b = a; }
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are sorted by time (stable, so equal times keep their order: a jump).
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1), flat outside.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);

    // Authored as {"keys": [key, ...]} (see Keyframe); key times must not decrease.
    static void Describe(Schema<AnimationCurve>& s);

    // Hermite value at t; the first/last value outside the keys; 0 with no keys.
    float Evaluate(float t) const;
    // Value of the last key at or before t (the first key's before it): for on/off curves.
    float EvaluateStep(float t) const;

    const std::vector<Keyframe>& Keys() const { return keys_; }
    bool Empty() const { return keys_.empty(); }
    float EndTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

private:
    // Index of the first key whose time is greater than t.
    size_t UpperKey(float t) const;

    std::vector<Keyframe> keys_;
};

}  // namespace sw
