#pragma once
// A pooled particle effect: played at a point from its template, it goes back among the
// available effects when it finishes, still active, so its last particles fade out.
#include "engine/core/Ref.h"
#include "game/core/PooledBehaviour.h"

namespace sw {
class ParticleSystem;
}

class ParticlePool : public PooledBehaviour {
    SW_TYPE(ParticlePool)
public:
    sw::Ref<sw::ParticleSystem> Particle;
    float ParticleDuration = 1.0f;

    // Called on the template: an instance at local position pos and uniform scale size,
    // playing; with Auto it finishes by itself after ParticleDuration.
    ParticlePool* Play(Vec3 pos, float size, bool Auto) const;
    void PlayOneTimeUse();
    void Finish();
    void Attach(sw::Transform* target);
    void SetForward(Vec3 Direction);
    void CountDown();

    void ObjectInitiated() override;
    void OnDisable() override {}  // an effect goes back to its pool when it finishes, not when switched off
    static void Describe(sw::Schema<ParticlePool>& s);
};
