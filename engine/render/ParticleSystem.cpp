#include "engine/render/ParticleSystem.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace sw {

SW_DEFINE_TYPE(ParticleSystem)

namespace {
// Reads {"<a>": number, "<b>": value} records; every key is required, no others allowed.
template <class F>
void ReadKeys(const nlohmann::json& j, ReadContext& ctx, std::initializer_list<const char*> keys, F&& readOne) {
    if (!j.is_object()) return ctx.Error("expected an object, found " + JsonKind(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : keys) known = known || it.key() == k;
        if (!known) {
            ScopedPath p(ctx, it.key());
            ctx.Error("expected no such key, found \"" + it.key() + "\"");
        }
    }
    for (const char* k : keys) {
        ScopedPath p(ctx, k);
        auto it = j.find(k);
        if (it == j.end()) {
            ctx.Error("expected a value, found nothing");
            continue;
        }
        readOne(k, *it);
    }
}
}  // namespace

void FieldTraits<ParticleBurst>::Read(const nlohmann::json& j, ParticleBurst& v, ReadContext& ctx) {
    ReadKeys(j, ctx, {"time", "count"}, [&](std::string_view k, const nlohmann::json& x) {
        if (k == "time") FieldTraits<float>::Read(x, v.time, ctx);
        else FieldTraits<int>::Read(x, v.count, ctx);
    });
}

void FieldTraits<SizeKey>::Read(const nlohmann::json& j, SizeKey& v, ReadContext& ctx) {
    ReadKeys(j, ctx, {"t", "value"}, [&](std::string_view k, const nlohmann::json& x) {
        FieldTraits<float>::Read(x, k == "t" ? v.t : v.value, ctx);
    });
}

void FieldTraits<ColourKey>::Read(const nlohmann::json& j, ColourKey& v, ReadContext& ctx) {
    ReadKeys(j, ctx, {"t", "color"}, [&](std::string_view k, const nlohmann::json& x) {
        if (k == "t") FieldTraits<float>::Read(x, v.t, ctx);
        else FieldTraits<glm::vec4>::Read(x, v.colour, ctx);
    });
}

ParticleEmitterDesc ParticleSystem::Emitter() const {
    ParticleEmitterDesc d;
    d.maxParticles = maxParticles;
    d.duration = duration;
    d.looping = looping;
    d.rateOverTime = rateOverTime;
    d.bursts = bursts;
    d.lifetime = lifetime;
    d.startSpeed = startSpeed;
    d.startSize = startSize;
    d.shape = shape;
    d.angle = angle;
    d.radius = radius;
    d.gravity = gravity;
    d.sizeOverLife = sizeOverLife;
    d.colourOverLife = colorOverLife;
    d.seed = uint32_t(seed);
    return d;
}

void ParticleSystem::SetEmitter(const ParticleEmitterDesc& d) {
    maxParticles = d.maxParticles;
    duration = d.duration;
    looping = d.looping;
    rateOverTime = d.rateOverTime;
    bursts = d.bursts;
    lifetime = d.lifetime;
    startSpeed = d.startSpeed;
    startSize = d.startSize;
    shape = d.shape;
    angle = d.angle;
    radius = d.radius;
    gravity = d.gravity;
    sizeOverLife = d.sizeOverLife;
    colorOverLife = d.colourOverLife;
    seed = int(d.seed);
    Rebuild();
}

void ParticleSystem::Rebuild() {
    const bool wasPlaying = sim_ && sim_->IsPlaying();
    sim_ = std::make_unique<ParticleSystemSim>(Emitter());
    if (wasPlaying) sim_->Play();
}

ParticleSystemSim& ParticleSystem::Sim() {
    if (!sim_) sim_ = std::make_unique<ParticleSystemSim>(Emitter());
    return *sim_;
}

template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& f) {
    if (!withChildren) return f(*this);
    // Walked in place rather than gathered into a list (effects play and stop every few
    // frames): playing or stopping changes no object or component.
    struct Walk {
        F& f;
        void operator()(GameObject& go) {
            for (const auto& c : go.components())
                if (auto* p = dynamic_cast<ParticleSystem*>(c.get())) f(*p);
            for (Transform* child : go.transform().children()) (*this)(child->gameObject());
        }
    };
    Walk{f}(gameObject());
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& p) { p.Sim().Play(); });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    ForSelfAndChildren(withChildren, [clear](ParticleSystem& p) { p.Sim().Stop(clear); });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
        const bool playing = p.Sim().IsPlaying();
        p.Sim().Stop(true);
        if (playing) p.Sim().Play();
    });
}

bool ParticleSystem::isPlaying() const { return sim_ && sim_->IsPlaying(); }
bool ParticleSystem::IsAlive() const { return sim_ && sim_->IsAlive(); }
int ParticleSystem::particleCount() const { return sim_ ? sim_->Count() : 0; }

void ParticleSystem::Awake() { Sim(); }

void ParticleSystem::OnEnable() {
    if (RenderSystem* rs = world().Service<RenderSystem>()) rs->particleSystems.Add(*this);
    if (playOnAwake) Sim().Play();
}

void ParticleSystem::OnDisable() {
    if (RenderSystem* rs = world().Service<RenderSystem>()) rs->particleSystems.Remove(*this);
    // An inactive effect shows nothing; enabled again it starts afresh.
    if (sim_) sim_->Stop(true);
}

void ParticleSystem::Simulate(float dt) {
    if (!sim_ || !sim_->IsAlive()) return;
    sim_->Simulate(dt, transform().localToWorldMatrix());
}

void ParticleSystem::Submit(RenderSystem& system, Renderer& renderer) {
    if (!sim_ || sim_->Count() == 0) return;
    if (!(textureFrom_ == texture)) {
        textureFrom_ = texture;
        textureHandle_ = texture ? system.Texture(*texture, world()) : TextureHandle{};
    }
    // Particles are born in world space, so the emitter's shape already follows the
    // object's scale; their size follows it here (a pooled effect played at size 2).
    const float scale = transform().lossyScale().y;
    std::span<const ParticleInstance> particles = sim_->Particles();
    if (std::abs(scale - 1.0f) > 1e-4f) {
        scaled_.assign(particles.begin(), particles.end());  // capacity kept: no allocation once warm
        for (ParticleInstance& p : scaled_) p.size *= scale;
        particles = scaled_;
    }
    renderer.DrawParticles(particles, textureHandle_);
}

}  // namespace sw
