#include "engine/anim/AnimationCurve.h"

#include "engine/anim/JsonRead.h"

#include <algorithm>

namespace sw {

using namespace animjson;

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::Constant(float value) { return AnimationCurve({{0.0f, value, 0.0f, 0.0f}}); }

AnimationCurve AnimationCurve::FromJson(const Json& j, const std::string& path) {
    ExpectObject(j, path);
    const std::string keysPath = Key(path, "keys");
    const Json& keys = Member(j, "keys", path);
    ExpectArray(keys, keysPath);
    std::vector<Keyframe> out;
    out.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const Json& k = keys[i];
        const std::string kp = Index(keysPath, i);
        Keyframe key;
        if (k.is_array()) {
            if (k.size() != 2 && k.size() != 4) Fail(kp, "[time, value] or [time, value, inTangent, outTangent]", k);
            key.time = Number(k[0], Index(kp, 0));
            key.value = Number(k[1], Index(kp, 1));
            if (k.size() == 4) {
                key.inTangent = Number(k[2], Index(kp, 2));
                key.outTangent = Number(k[3], Index(kp, 3));
            }
        } else if (k.is_object()) {
            key.time = Number(Member(k, "time", kp), Key(kp, "time"));
            key.value = Number(Member(k, "value", kp), Key(kp, "value"));
            key.inTangent = NumberOr(k, "inTangent", 0.0f, kp);
            key.outTangent = NumberOr(k, "outTangent", 0.0f, kp);
        } else {
            Fail(kp, "a key array or object", k);
        }
        if (!out.empty() && key.time < out.back().time)
            Fail(kp, "key times in increasing order (" + std::to_string(key.time) + " comes after " +
                         std::to_string(out.back().time) + ")");
        out.push_back(key);
    }
    AnimationCurve curve;
    curve.keys_ = std::move(out);
    return curve;
}

size_t AnimationCurve::UpperKey(float t) const {
    return static_cast<size_t>(
        std::upper_bound(keys_.begin(), keys_.end(), t, [](float v, const Keyframe& k) { return v < k.time; }) -
        keys_.begin());
}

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
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

float AnimationCurve::EvaluateStep(float t) const {
    if (keys_.empty()) return 0.0f;
    const size_t i = UpperKey(t);
    return i == 0 ? keys_.front().value : keys_[i - 1].value;
}

}  // namespace sw
