#pragma once
// A particle effect on a scene object: an emitter (see Particles.h) simulated on the CPU
// every frame at render time with the frame's time, drawn as camera-facing quads. Play
// and Stop reach the particle systems of child objects too unless asked not to. One that
// is neither playing nor showing particles costs nothing per frame.
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Particles.h"
#include "engine/render/RenderAssets.h"

namespace sw {

class Renderer;
class RenderSystem;

class ParticleSystem : public Behaviour {
    SW_TYPE(ParticleSystem)
public:
    // The emitter, authored with its fields at the top of the component so that a placed
    // template can override any one. Changes made in code take effect at Rebuild.
    ParticleEmitterDesc emitter;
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
    // Applies a changed emitter; live particles are cleared.
    void Rebuild();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Called by the render system once per frame while it is playing or showing particles.
    void Simulate(float dt);
    void Submit(RenderSystem& system, Renderer& renderer);

    static void Describe(Schema<ParticleSystem>& s) {
        using P = ParticleSystem;
        s.Inline(&P::emitter)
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
    uint32_t renderSlot_ = UINT32_MAX;  // in the system's enabled list: the order it is drawn in
    bool liveListed_ = false;           // in the system's list of live ones
    friend class RenderSystem;
    void NoteLive();
};

}  // namespace sw
