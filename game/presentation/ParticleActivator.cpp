/*
 * Starts the target effect on request; without a target, nothing happens.
 */
#include "game/presentation/ParticleActivator.h"

#include "engine/render/ParticleSystem.h"

SW_DEFINE_TYPE(ParticleActivator)

void ParticleActivator::Play() {
    if (sw::ParticleSystem* p = Target.Get()) p->Play(true);
}
