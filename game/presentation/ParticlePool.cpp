/*
 * Takes effects from the pool, places them and runs each from its start to its finish. CountDown
 * schedules Finish, which stops the particles and then raises OnDestroyEvent, the same event an
 * instance raises when it is initiated.
 */
#include "game/presentation/ParticlePool.h"

#include "engine/render/ParticleSystem.h"

SW_DEFINE_TYPE(ParticlePool)

void ParticlePool::Describe(sw::Schema<ParticlePool>& s) {
    s.Base<PooledBehaviour>()
        .Field("Particle", &ParticlePool::Particle)
        .Field("ParticleDuration", &ParticlePool::ParticleDuration)
        .Op("PlayOneTimeUse", &ParticlePool::PlayOneTimeUse)
        .Op("Finish", &ParticlePool::Finish);
}

void ParticlePool::ObjectInitiated() { OnDestroyEvent.Invoke(); }

// Without Auto nothing here schedules the end, so the caller has to call CountDown or Finish on
// the returned instance.
ParticlePool* ParticlePool::Play(Vec3 pos, float size, bool Auto) const {
    ParticlePool* p = Get<ParticlePool>(true);
    p->transform().SetLocalScale(Vec3(size));
    p->transform().SetLocalPosition(pos);
    if (sw::ParticleSystem* ps = p->Particle.Get()) ps->Play();
    if (Auto) p->CountDown();
    return p;
}

void ParticlePool::CountDown() { Invoke("Finish", ParticleDuration); }

void ParticlePool::PlayOneTimeUse() {
    CountDown();
    if (sw::ParticleSystem* ps = Particle.Get()) ps->Play();
}

void ParticlePool::Finish() {
    if (sw::ParticleSystem* ps = Particle.Get()) ps->Stop();
    OnDestroyEvent.Invoke();
}

// Resetting the local values after the parent change puts the effect exactly on the target, turned
// with it; a size given earlier to Play is lost.
void ParticlePool::Attach(sw::Transform* target) {
    transform().SetParent(target, false);
    transform().SetLocalPosition(Vec3(0.0f));
    transform().SetLocalRotation(Quat(1, 0, 0, 0));
    transform().SetLocalScale(Vec3(1.0f));
}

void ParticlePool::SetForward(Vec3 Direction) { transform().SetForward(Direction); }
