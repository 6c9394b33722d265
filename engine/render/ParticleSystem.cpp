#include "engine/render/ParticleSystem.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace sw {

SW_DEFINE_TYPE(ParticleSystem)

void ParticleSystem::Rebuild() {
    const bool wasPlaying = sim_ && sim_->IsPlaying();
    sim_ = std::make_unique<ParticleSystemSim>(emitter);
    if (wasPlaying) sim_->Play();  // as live as before
}

ParticleSystemSim& ParticleSystem::Sim() {
    if (!sim_) sim_ = std::make_unique<ParticleSystemSim>(emitter);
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

void ParticleSystem::NoteLive() {
    if (!liveListed_ && renderSlot_ != UINT32_MAX)
        if (RenderSystem* rs = world().Service<RenderSystem>()) rs->NoteLive(*this);
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
        p.Sim().Play();
        p.NoteLive();  // a disabled one joins when it is enabled, if still playing
    });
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
    if (IsAlive()) NoteLive();  // also one played while it was disabled
}

void ParticleSystem::OnDisable() {
    // It leaves the list of live ones at the next frame.
    if (RenderSystem* rs = world().Service<RenderSystem>()) rs->particleSystems.Remove(*this);
    // An inactive effect shows nothing; enabled again it starts afresh.
    if (sim_) sim_->Stop(true);
}

void ParticleSystem::Simulate(float dt) {
    if (!sim_ || !sim_->IsAlive()) return;  // listed, but done since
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
