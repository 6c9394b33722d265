/*
 * Answers each feeding of the worker on the same object with a puff, splashes and a sound. Start
 * subscribes to the worker's event and throws when there is no worker; the effects themselves are
 * optional and skipped when unset.
 */
#include "game/presentation/WorkerEffects.h"

#include "engine/core/World.h"
#include "game/core/HyperAudioEvent.h"
#include "game/presentation/ParticlePool.h"
#include "game/presentation/SplashManager.h"
#include "game/production/Agent.h"

SW_DEFINE_TYPE(WorkerEffects)

void WorkerEffects::Describe(sw::Schema<WorkerEffects>& s) {
    s.Field("Puff", &WorkerEffects::Puff)
        .Field("PuffSize", &WorkerEffects::PuffSize)
        .Field("Splashes", &WorkerEffects::Splashes)
        .Field("Feed_sfx", &WorkerEffects::Feed_sfx);
}

void WorkerEffects::Start() {
    Agent* agent = gameObject().GetComponent<Agent>();
    if (!agent) throw sw::GameError(Label() + " needs a worker on its object");
    agent->OnFed += sw::Bind<&WorkerEffects::Fed>(this);
    splashes_ = world().FindObjectOfType<SplashManager>();
}

void WorkerEffects::Fed() {
    const Vec3 at = transform().position();
    if (const ParticlePool* puff = Puff.Get()) puff->Play(at + Vec3(0.0f, 1.5f, 0.0f), PuffSize, true);
    // Start and end share x and z, so the splashes climb 2.5 units, from 1.5 to 4 above the
    // worker's position.
    if (SplashManager* splashes = splashes_.Get())
        for (int32_t i = 0; i < Splashes; ++i) splashes->CreatSplash(at + Vec3(0.0f, 1.5f, 0.0f), at + Vec3(0.0f, 4.0f, 0.0f));
    if (HyperAudioEvent* e = Feed_sfx.Get()) e->PlayClip();
}
