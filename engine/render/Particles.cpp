/*
 * Simulates a pool of particles whose storage is sized once, at construction. Two parallel arrays
 * hold the motion state and the drawable instance of each particle, and the first count_ entries
 * of both are the live ones, so births append and deaths swap with the last. Simulate first ages
 * and moves the living, then walks the emission cycle to add up bursts and the continuous rate,
 * and hands the total to Emit. The schema functions bind the authored fields and check the emitter
 * as a whole.
 */
#include "engine/render/Particles.h"

#include <algorithm>
#include <cmath>


namespace sw {
namespace {
constexpr int kMaxParticlesLimit = 100000;
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

// Keys must be in ascending t, which the simulator's constructor ensures for its own copy. Outside
// the keys the nearest end value holds. With keys (0, 1) and (1, 0), t = 0.25 gives f = 0.25 and a
// size of 0.75.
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
    // The cycle walk in Simulate steps by at most what is left of the duration, so with a zero
    // duration it could loop without using up the time step.
    desc_.duration = std::max(desc_.duration, 1e-3f);
    auto byT = [](const auto& a, const auto& b) { return a.t < b.t; };
    // Stable, so two keys with the same t keep their given order and still form a sharp step in
    // that direction.
    std::stable_sort(desc_.sizeOverLife.begin(), desc_.sizeOverLife.end(), byT);
    std::stable_sort(desc_.colourOverLife.begin(), desc_.colourOverLife.end(), byT);
    state_.resize(size_t(desc_.maxParticles));
    out_.resize(size_t(desc_.maxParticles));
    // A zero state would make the xorshift return zero forever; the added constant keeps seed 0
    // clear of that.
    rng_ = uint64_t(desc_.seed) * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
}

// An xorshift step followed by a multiply. The top 24 bits fit a float exactly, so the result is
// at least 0 and strictly below 1.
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
    // Dropping the count is enough: entries past it are neither aged nor handed out, and Emit
    // fills them again.
    if (clear) count_ = 0;
}

void ParticleSystemSim::Emit(int n, const glm::mat4& world) {
    // Births that find no free slot are dropped, not kept for a later frame.
    n = std::min(n, desc_.maxParticles - count_);
    const glm::mat3 axes(world);
    for (int k = 0; k < n; ++k) {
        glm::vec3 dir, pos;
        if (desc_.shape == EmitterShape::Cone) {
            float cosMax = std::cos(glm::radians(std::clamp(desc_.angle, 0.0f, 180.0f)));
            // Picking the cosine evenly, rather than the angle, spreads directions evenly over the
            // cone's cap. At 60 degrees cosMax is 0.5, so a draw of 0.5 gives c = 0.75, about 41
            // degrees off the axis.
            float c = 1.0f - (1.0f - cosMax) * Random01();
            float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
            float phi = kTwoPi * Random01();
            dir = {s * std::cos(phi), c, s * std::sin(phi)};
            // The square root evens out the density over the disc's area: a draw of 0.25 lands at
            // half the radius.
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
        // Renormalised so that the object's scale does not change the speed; a direction collapsed
        // to nothing falls back to world up.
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
            // The last live particle takes this slot in both arrays, and i stays put so that the
            // moved one is aged in this same pass.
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
        // A step covers its start but not its end, so a burst on a frame boundary fires once; the
        // step that finishes a cycle includes its end, so a burst at exactly the duration still
        // fires.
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
    // Whole particles leave the carry and the fraction waits: at 10 per second and 60 frames per
    // second each frame adds about 0.17, giving one birth about every sixth frame.
    int fromRate = int(emitCarry_);
    emitCarry_ -= float(fromRate);
    Emit(std::min(toEmit + fromRate, desc_.maxParticles), emitterWorld);
}

void ParticleBurst::Describe(Schema<ParticleBurst>& s) {
    s.Named("burst")
        .Field("time", &ParticleBurst::time).Required().Min(0)
        .Field("count", &ParticleBurst::count).Required().Range(0, kMaxParticlesLimit);
}

void SizeKey::Describe(Schema<SizeKey>& s) {
    s.Named("size key").Field("t", &SizeKey::t).Required().Range(0, 1).Field("value", &SizeKey::value).Required();
}

void ColourKey::Describe(Schema<ColourKey>& s) {
    s.Named("colour key").Field("t", &ColourKey::t).Required().Range(0, 1).Field("color", &ColourKey::colour).Required();
}

namespace {
// A [min, max] range: min <= max, both 0 or more unless negatives are allowed.
void CheckRange(glm::vec2 r, const char* name, bool negatives, ReadContext& ctx) {
    if (r.x <= r.y && (negatives || r.x >= 0.0f)) return;
    ScopedPath p(ctx, name);
    ctx.Error(std::string("expected [min, max] with min <= max") + (negatives ? "" : ", both 0 or more") + ", found [" +
              NumberText(r.x) + ", " + NumberText(r.y) + "]");
}

// Life keys: two or more, with t not going back.
template <class K>
void CheckKeys(const std::vector<K>& keys, const char* name, ReadContext& ctx) {
    if (keys.empty()) return;
    ScopedPath p(ctx, name);
    if (keys.size() < 2) return ctx.Error("expected 2 or more keys, found " + std::to_string(keys.size()));
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].t < keys[i - 1].t) {
            ScopedPath q(ctx, "[" + std::to_string(i) + "]"), r(ctx, "t");
            ctx.Error("expected a time not below the key before (" + NumberText(keys[i - 1].t) + "), found " + NumberText(keys[i].t));
        }
}
}  // namespace

void ParticleEmitterDesc::Describe(Schema<ParticleEmitterDesc>& s) {
    using D = ParticleEmitterDesc;
    s.Named("particle emitter")
        .Field("maxParticles", &D::maxParticles).Range(1, kMaxParticlesLimit)
        .Field("duration", &D::duration).Above(0)
        .Field("looping", &D::looping)
        .Field("rateOverTime", &D::rateOverTime).Min(0)
        .Field("bursts", &D::bursts)
        .Field("lifetime", &D::lifetime)
        .Field("startSpeed", &D::startSpeed)
        .Field("startSize", &D::startSize)
        .Field("shape", &D::shape)
        .Field("angle", &D::angle).Range(0, 180)
        .Field("radius", &D::radius).Min(0)
        .Field("gravity", &D::gravity)
        .Field("sizeOverLife", &D::sizeOverLife)
        .Field("colorOverLife", &D::colourOverLife)
        .Field("seed", &D::seed)
        // Checked on the whole emitter, so that an override of one field is checked too.
        .Validate([](const D& d, ReadContext& ctx) {
            CheckRange(d.lifetime, "lifetime", false, ctx);
            CheckRange(d.startSpeed, "startSpeed", true, ctx);
            CheckRange(d.startSize, "startSize", false, ctx);
            CheckKeys(d.sizeOverLife, "sizeOverLife", ctx);
            CheckKeys(d.colourOverLife, "colorOverLife", ctx);
        });
}

}  // namespace sw
