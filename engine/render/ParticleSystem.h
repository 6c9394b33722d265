#pragma once
// A particle effect on a scene object: an emitter (see Particles.h) simulated on the CPU
// every frame at render time with the frame's time, drawn as camera-facing quads. Play
// and Stop reach the particle systems of child objects too unless asked not to.
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Particles.h"
#include "engine/render/RenderAssets.h"

SW_ENUM_NAMES(sw::EmitterShape, {"cone", sw::EmitterShape::Cone}, {"sphere", sw::EmitterShape::Sphere})

namespace sw {

class Renderer;
class RenderSystem;

// Burst, size and colour keys authored as {"time", "count"}, {"t", "value"}, {"t", "color"}.
template <>
struct FieldTraits<ParticleBurst> {
    static void Read(const nlohmann::json& j, ParticleBurst& v, ReadContext& ctx);
    static void Copy(const ParticleBurst& a, ParticleBurst& b, const CloneMap&) { b = a; }
};
template <>
struct FieldTraits<SizeKey> {
    static void Read(const nlohmann::json& j, SizeKey& v, ReadContext& ctx);
    static void Copy(const SizeKey& a, SizeKey& b, const CloneMap&) { b = a; }
};
template <>
struct FieldTraits<ColourKey> {
    static void Read(const nlohmann::json& j, ColourKey& v, ReadContext& ctx);
    static void Copy(const ColourKey& a, ColourKey& b, const CloneMap&) { b = a; }
};

class ParticleSystem : public Behaviour {
    SW_TYPE(ParticleSystem)
public:
    // The emitter, authored field by field so that a placed template can override any one.
    // Changes made in code take effect at Rebuild.
    int maxParticles = 100;
    float duration = 1.0f;  // one emission cycle, seconds
    bool looping = true;
    float rateOverTime = 10.0f;
    std::vector<ParticleBurst> bursts;
    glm::vec2 lifetime{1.0f, 1.0f};  // min, max
    glm::vec2 startSpeed{1.0f, 1.0f};
    glm::vec2 startSize{0.2f, 0.2f};
    EmitterShape shape = EmitterShape::Cone;  // cone: around the object's up (+Y)
    float angle = 25.0f;
    float radius = 0.0f;
    glm::vec3 gravity{0.0f};
    std::vector<SizeKey> sizeOverLife;
    std::vector<ColourKey> colorOverLife;
    int seed = 1;
    Ref<TextureAsset> texture;  // empty: a soft round dot
    bool playOnAwake = true;    // starts playing each time it is enabled

    void Play(bool withChildren = true);
    // Stops emitting; particles alive run out unless `clear` removes them at once.
    void Stop(bool withChildren = true, bool clear = false);
    void Clear(bool withChildren = true);
    // Emitting (a non-looping system stops by itself at the end of its duration).
    bool isPlaying() const;
    // Emitting or still showing particles.
    bool IsAlive() const;
    int particleCount() const;
    // Copies an emitter into the fields and rebuilds.
    void SetEmitter(const ParticleEmitterDesc& desc);
    ParticleEmitterDesc Emitter() const;
    // Applies changed emitter fields; live particles are cleared.
    void Rebuild();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Called by the render system once per frame.
    void Simulate(float dt);
    void Submit(RenderSystem& system, Renderer& renderer);

    static void Describe(Schema<ParticleSystem>& s) {
        using P = ParticleSystem;
        s.Field("maxParticles", &P::maxParticles)
            .Field("duration", &P::duration)
            .Field("looping", &P::looping)
            .Field("rateOverTime", &P::rateOverTime)
            .Field("bursts", &P::bursts)
            .Field("lifetime", &P::lifetime)
            .Field("startSpeed", &P::startSpeed)
            .Field("startSize", &P::startSize)
            .Field("shape", &P::shape)
            .Field("angle", &P::angle)
            .Field("radius", &P::radius)
            .Field("gravity", &P::gravity)
            .Field("sizeOverLife", &P::sizeOverLife)
            .Field("colorOverLife", &P::colorOverLife)
            .Field("seed", &P::seed)
            .Field("texture", &P::texture)
            .Field("playOnAwake", &P::playOnAwake);
    }

private:
    template <class>
    friend class RenderList;
    template <class F>
    void ForSelfAndChildren(bool withChildren, F&& f);
    ParticleSystemSim& Sim();

    std::unique_ptr<ParticleSystemSim> sim_;
    std::vector<ParticleInstance> scaled_;  // the particles resized by the object's scale
    TextureHandle textureHandle_;
    Ref<TextureAsset> textureFrom_;
    uint32_t renderSlot_ = UINT32_MAX;
};

}  // namespace sw
