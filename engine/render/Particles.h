#pragma once
// A CPU particle emitter: emission over time and in bursts, a cone or sphere of start
// directions, gravity, and size and colour over each particle's life. Storage is sized
// once from maxParticles, so simulating never allocates. Particles() feeds DrawParticles.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderTypes.h"

namespace sw {

struct ParticleBurst {
    float time = 0.0f;  // seconds into each cycle
    int count = 0;
    static void Describe(Schema<ParticleBurst>& s);  // {"time": 0, "count": 10}
};

// A value by normalised life (0 at birth, 1 at death), linear between keys.
struct SizeKey {
    float t = 0.0f;
    float value = 1.0f;
    static void Describe(Schema<SizeKey>& s);  // {"t": 0, "value": 1}
};
struct ColourKey {
    float t = 0.0f;
    glm::vec4 colour{1.0f};
    static void Describe(Schema<ColourKey>& s);  // {"t": 0, "color": [1, 1, 1, 0]}
};

enum class EmitterShape { Cone, Sphere };

struct ParticleEmitterDesc {
    int maxParticles = 100;
    float duration = 1.0f;   // length of one emission cycle
    bool looping = true;
    float rateOverTime = 10.0f;  // particles per second
    std::vector<ParticleBurst> bursts;
    glm::vec2 lifetime{1.0f, 1.0f};    // min, max seconds
    glm::vec2 startSpeed{1.0f, 1.0f};  // min, max
    glm::vec2 startSize{0.2f, 0.2f};   // min, max
    // Cone: directions within `angle` degrees of the emitter's up (+Y), born on a disc of
    // `radius`. Sphere: any direction, born inside a ball of `radius`.
    EmitterShape shape = EmitterShape::Cone;
    float angle = 25.0f;
    float radius = 0.0f;
    glm::vec3 gravity{0.0f};
    std::vector<SizeKey> sizeOverLife;      // multiplies the start size; empty: 1
    std::vector<ColourKey> colourOverLife;  // empty: white
    uint32_t seed = 1;

    // Authored with these names (colours as "colorOverLife"); ranges as [min, max].
    static void Describe(Schema<ParticleEmitterDesc>& s);
};

class ParticleSystemSim {
public:
    explicit ParticleSystemSim(ParticleEmitterDesc desc);

    void Play();                 // starts emitting from the start of a cycle; no-op while playing
    void Stop(bool clear);       // stops emitting; clear also removes live particles
    bool IsPlaying() const { return playing_; }
    bool IsAlive() const { return playing_ || count_ > 0; }  // emitting or still showing

    // Ages and moves particles by dt, removes the dead, emits new ones at the emitter.
    // Particles live in world space once born.
    void Simulate(float dt, const glm::mat4& emitterWorld);

    std::span<const ParticleInstance> Particles() const { return {out_.data(), size_t(count_)}; }
    int Count() const { return count_; }
    const ParticleEmitterDesc& Desc() const { return desc_; }

private:
    struct State {
        glm::vec3 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
        float startSize = 1.0f;
    };
    float Random01();
    float Range(glm::vec2 r) { return r.x + (r.y - r.x) * Random01(); }
    void Emit(int n, const glm::mat4& emitterWorld);

    ParticleEmitterDesc desc_;
    std::vector<State> state_;           // fixed capacity, first count_ live
    std::vector<ParticleInstance> out_;  // same order as state_
    int count_ = 0;
    bool playing_ = false;
    float cycleTime_ = 0.0f;
    float emitCarry_ = 0.0f;
    uint64_t rng_;
};

float EvaluateSize(const std::vector<SizeKey>& keys, float t);
glm::vec4 EvaluateColour(const std::vector<ColourKey>& keys, float t);

}  // namespace sw

SW_ENUM_NAMES(sw::EmitterShape, {"cone", sw::EmitterShape::Cone}, {"sphere", sw::EmitterShape::Sphere})
