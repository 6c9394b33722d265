#include "engine/render/Particles.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/render/JsonFields.h"

namespace sw {
namespace {
constexpr int kMaxParticlesLimit = 100000;
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

float EvaluateSize(const std::vector<SizeKey>& keys, float t) {
    if (keys.empty()) return 1.0f;
    if (t <= keys.front().t) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].t) {
            float span = keys[i].t - keys[i - 1].t;
            float f = span > 0 ? (t - keys[i - 1].t) / span : 1.0f;
            return keys[i - 1].value + (keys[i].value - keys[i - 1].value) * f;
        }
    return keys.back().value;
}

glm::vec4 EvaluateColour(const std::vector<ColourKey>& keys, float t) {
    if (keys.empty()) return glm::vec4(1.0f);
    if (t <= keys.front().t) return keys.front().colour;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].t) {
            float span = keys[i].t - keys[i - 1].t;
            float f = span > 0 ? (t - keys[i - 1].t) / span : 1.0f;
            return glm::mix(keys[i - 1].colour, keys[i].colour, f);
        }
    return keys.back().colour;
}

ParticleSystemSim::ParticleSystemSim(ParticleEmitterDesc desc) : desc_(std::move(desc)) {
    desc_.maxParticles = std::clamp(desc_.maxParticles, 0, kMaxParticlesLimit);
    desc_.duration = std::max(desc_.duration, 1e-3f);
    auto byT = [](const auto& a, const auto& b) { return a.t < b.t; };
    std::stable_sort(desc_.sizeOverLife.begin(), desc_.sizeOverLife.end(), byT);
    std::stable_sort(desc_.colourOverLife.begin(), desc_.colourOverLife.end(), byT);
    state_.resize(size_t(desc_.maxParticles));
    out_.resize(size_t(desc_.maxParticles));
    rng_ = uint64_t(desc_.seed) * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
}

float ParticleSystemSim::Random01() {
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    return float((rng_ * 0x2545F4914F6CDD1Dull) >> 40) / float(1 << 24);
}

void ParticleSystemSim::Play() {
    if (playing_) return;
    playing_ = true;
    cycleTime_ = 0.0f;
    emitCarry_ = 0.0f;
}

void ParticleSystemSim::Stop(bool clear) {
    playing_ = false;
    if (clear) count_ = 0;
}

void ParticleSystemSim::Emit(int n, const glm::mat4& world) {
    n = std::min(n, desc_.maxParticles - count_);
    const glm::mat3 axes(world);
    for (int k = 0; k < n; ++k) {
        glm::vec3 dir, pos;
        if (desc_.shape == EmitterShape::Cone) {
            float cosMax = std::cos(glm::radians(std::clamp(desc_.angle, 0.0f, 180.0f)));
            float c = 1.0f - (1.0f - cosMax) * Random01();
            float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
            float phi = kTwoPi * Random01();
            dir = {s * std::cos(phi), c, s * std::sin(phi)};
            float r = desc_.radius * std::sqrt(Random01());
            float a = kTwoPi * Random01();
            pos = {r * std::cos(a), 0.0f, r * std::sin(a)};
        } else {
            float z = 2.0f * Random01() - 1.0f;
            float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
            float phi = kTwoPi * Random01();
            dir = {s * std::cos(phi), z, s * std::sin(phi)};
            pos = dir * (desc_.radius * std::cbrt(Random01()));
        }
        glm::vec3 worldDir = axes * dir;
        float len = glm::length(worldDir);
        worldDir = len > 1e-6f ? worldDir / len : glm::vec3(0, 1, 0);

        State& st = state_[size_t(count_)];
        st.age = 0.0f;
        st.lifetime = std::max(Range(desc_.lifetime), 1e-3f);
        st.startSize = Range(desc_.startSize);
        st.velocity = worldDir * Range(desc_.startSpeed);
        ParticleInstance& p = out_[size_t(count_)];
        p.position = glm::vec3(world * glm::vec4(pos, 1.0f));
        p.size = st.startSize * EvaluateSize(desc_.sizeOverLife, 0.0f);
        p.colour = EvaluateColour(desc_.colourOverLife, 0.0f);
        ++count_;
    }
}

void ParticleSystemSim::Simulate(float dt, const glm::mat4& emitterWorld) {
    if (dt <= 0.0f) return;
    for (int i = 0; i < count_;) {
        State& st = state_[size_t(i)];
        st.age += dt;
        if (st.age >= st.lifetime) {
            --count_;
            state_[size_t(i)] = state_[size_t(count_)];
            out_[size_t(i)] = out_[size_t(count_)];
            continue;
        }
        ParticleInstance& p = out_[size_t(i)];
        st.velocity += desc_.gravity * dt;
        p.position += st.velocity * dt;
        float t = st.age / st.lifetime;
        p.size = st.startSize * EvaluateSize(desc_.sizeOverLife, t);
        p.colour = EvaluateColour(desc_.colourOverLife, t);
        ++i;
    }
    if (!playing_) return;

    // Walk the cycle, possibly wrapping several times on a long step.
    float remaining = dt;
    int toEmit = 0;
    while (remaining > 0.0f && playing_) {
        float step = std::min(remaining, desc_.duration - cycleTime_);
        float from = cycleTime_, to = cycleTime_ + step;
        for (const ParticleBurst& b : desc_.bursts)
            if (b.time >= from && (b.time < to || (to >= desc_.duration && b.time <= desc_.duration)))
                toEmit += b.count;
        emitCarry_ += desc_.rateOverTime * step;
        remaining -= step;
        cycleTime_ = to;
        if (cycleTime_ >= desc_.duration) {
            if (desc_.looping) cycleTime_ = 0.0f;
            else playing_ = false;
        }
        if (toEmit >= desc_.maxParticles) break;  // nothing more fits anyway
    }
    int fromRate = int(emitCarry_);
    emitCarry_ -= float(fromRate);
    Emit(std::min(toEmit + fromRate, desc_.maxParticles), emitterWorld);
}

ParticleEmitterDesc ParseParticleEmitterJson(const nlohmann::json& j) {
    using namespace json_fields;
    RequireObject(j, "");
    CheckKeys(j, "", {"maxParticles", "duration", "looping", "rateOverTime", "bursts", "lifetime", "startSpeed",
                      "startSize", "shape", "gravity", "sizeOverLife", "colorOverLife", "seed", "name"});
    ParticleEmitterDesc d;
    auto range = [&](const char* key, glm::vec2 fallback, float lo) {
        auto it = j.find(key);
        if (it == j.end()) return fallback;
        const std::string path = Child("", key);
        glm::vec2 r;
        if (it->is_number()) r = glm::vec2(it->get<float>());
        else if (it->is_array() && it->size() == 2) r = {Number((*it)[0], Child(path, 0)), Number((*it)[1], Child(path, 1))};
        else Fail(path, "a number or [min, max]", *it);
        if (r.x > r.y || r.x < lo) Fail(path, "min <= max, both at least " + std::to_string(int(lo)), *it);
        return r;
    };
    d.maxParticles = ReadInt(j, "maxParticles", "", d.maxParticles, 1, kMaxParticlesLimit);
    d.duration = ReadFloat(j, "duration", "", d.duration);
    if (d.duration <= 0.0f) Fail("/duration", "a positive number", j["duration"]);
    d.looping = ReadBool(j, "looping", "", d.looping);
    d.rateOverTime = ReadFloat(j, "rateOverTime", "", d.rateOverTime);
    if (d.rateOverTime < 0.0f) Fail("/rateOverTime", "0 or more", j["rateOverTime"]);
    d.lifetime = range("lifetime", d.lifetime, 0.0f);
    d.startSpeed = range("startSpeed", d.startSpeed, -1e9f);
    d.startSize = range("startSize", d.startSize, 0.0f);
    d.gravity = ReadVec3(j, "gravity", "", d.gravity);
    d.seed = uint32_t(ReadInt(j, "seed", "", int(d.seed), 0, 0x7FFFFFFF));

    if (auto b = j.find("bursts"); b != j.end()) {
        if (!b->is_array()) Fail("/bursts", "an array of {time, count}", *b);
        for (size_t i = 0; i < b->size(); ++i) {
            const std::string path = Child("/bursts", i);
            const json& bj = RequireObject((*b)[i], path);
            CheckKeys(bj, path, {"time", "count"});
            d.bursts.push_back({ReadFloat(bj, "time", path, 0.0f), ReadInt(bj, "count", path, 0, 0, kMaxParticlesLimit)});
        }
    }
    if (auto s = j.find("shape"); s != j.end()) {
        const json& sj = RequireObject(*s, "/shape");
        CheckKeys(sj, "/shape", {"type", "angle", "radius"});
        auto type = sj.find("type");
        if (type == sj.end() || !type->is_string() || (*type != "cone" && *type != "sphere"))
            Fail("/shape/type", "\"cone\" or \"sphere\"", type == sj.end() ? json(nullptr) : *type);
        d.shape = *type == "cone" ? EmitterShape::Cone : EmitterShape::Sphere;
        d.angle = ReadFloat(sj, "angle", "/shape", d.angle);
        d.radius = ReadFloat(sj, "radius", "/shape", d.radius);
        if (d.radius < 0.0f) Fail("/shape/radius", "0 or more", sj["radius"]);
    }
    // Curves: two or more keys with t rising from 0 to 1.
    auto keys = [&](const char* key, const char* valueKey, auto read, auto& out) {
        auto it = j.find(key);
        if (it == j.end()) return;
        const std::string path = Child("", key);
        if (!it->is_array() || it->size() < 2) Fail(path, "an array of 2 or more keys", *it);
        float last = -1.0f;
        for (size_t i = 0; i < it->size(); ++i) {
            const std::string kp = Child(path, i);
            const json& kj = RequireObject((*it)[i], kp);
            CheckKeys(kj, kp, {"t", valueKey});
            float t = ReadFloat(kj, "t", kp, 0.0f);
            if (t < last || t < 0.0f || t > 1.0f) Fail(Child(kp, "t"), "a time from 0 to 1, not below the previous key", kj["t"]);
            last = t;
            auto v = kj.find(valueKey);
            if (v == kj.end()) Fail(Child(kp, valueKey), "a value", nullptr);
            out.push_back({t, read(*v, Child(kp, valueKey))});
        }
    };
    keys("sizeOverLife", "value", [](const json& v, const std::string& p) { return Number(v, p); }, d.sizeOverLife);
    keys("colorOverLife", "color", [](const json& v, const std::string& p) { return Colour(v, p); }, d.colourOverLife);
    return d;
}

}  // namespace sw
