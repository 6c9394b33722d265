/*
 * Builds keyframe curves from code or JSON and samples them, either smoothly with cubic Hermite
 * segments or as steps. Both samplers find their segment by binary search, so the keys must be in
 * time order: the constructor sorts them, while the JSON reader reports times that decrease.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace sw {

// Stable, so keys sharing a time keep the order given, which decides the values before and after a
// jump.
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero, so the slope is then 0.
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}


void Keyframe::Describe(Schema<Keyframe>& s) {
    s.Named("curve key")
        .Field("time", &Keyframe::time).Required()
        .Field("value", &Keyframe::value).Required()
        .Field("inTangent", &Keyframe::inTangent)
        .Field("outTangent", &Keyframe::outTangent);
}

// Takes an object through the schema, or a short array. The two-element form leaves the tangents
// as they were in v.
void FieldTraits<Keyframe>::Read(const nlohmann::json& j, Keyframe& v, ReadContext& ctx) {
    if (!j.is_array()) return ReadRecordJson(RecordSchemaHolder<Keyframe>::Get(), j, &v, ctx);
    if (j.size() != 2 && j.size() != 4)
        return ctx.Error("expected [time, value] or [time, value, inTangent, outTangent], found " + JsonKind(j));
    float* parts[] = {&v.time, &v.value, &v.inTangent, &v.outTangent};
    for (size_t i = 0; i < j.size(); ++i) {
        ScopedPath p(ctx, "[" + std::to_string(i) + "]");
        FieldTraits<float>::Read(j[i], *parts[i], ctx);
    }
}

void AnimationCurve::Describe(Schema<AnimationCurve>& s) {
    s.Named("curve").Field("keys", &AnimationCurve::keys_).Required().AfterRead([](AnimationCurve& c, const nlohmann::json&, ReadContext& ctx) {
        for (size_t i = 1; i < c.keys_.size(); ++i)
            if (c.keys_[i].time < c.keys_[i - 1].time) {
                ScopedPath p(ctx, "keys"), q(ctx, "[" + std::to_string(i) + "]");
                ctx.Error("expected key times that do not decrease, found " + NumberText(c.keys_[i].time) + " after " +
                          NumberText(c.keys_[i - 1].time));
            }
    });
}

// Index of the first key later than t, or the key count if there is none. For times 0, 1, 1, 2, t
// = 1 gives 3, past both keys at 1.
size_t AnimationCurve::UpperKey(float t) const {
    return static_cast<size_t>(
        std::upper_bound(keys_.begin(), keys_.end(), t, [](float v, const Keyframe& k) { return v < k.time; }) -
        keys_.begin());
}

// Holds the first value before the curve and the last value from the final key on.
float AnimationCurve::Evaluate(float t) const {
    if (keys_.empty()) return 0.0f;
    const size_t i = UpperKey(t);
    if (i == 0) return keys_.front().value;
    if (i == keys_.size()) return keys_.back().value;
    // keys_[i-1].time <= t < keys_[i].time, so dt > 0 even where keys share a time.
    const Keyframe& k0 = keys_[i - 1];
    const Keyframe& k1 = keys_[i];
    const float dt = k1.time - k0.time;
    const float s = (t - k0.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Tangents are value per unit of time, hence the factor dt. Keys (0, 0) and (2, 4) with
    // tangents of 2 give 0.5 + 2 - 0.5 = 2 at t = 1.
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

// A key's value takes hold exactly at its time and lasts until the next key.
float AnimationCurve::EvaluateStep(float t) const {
    if (keys_.empty()) return 0.0f;
    const size_t i = UpperKey(t);
    return i == 0 ? keys_.front().value : keys_[i - 1].value;
}

}  // namespace sw
