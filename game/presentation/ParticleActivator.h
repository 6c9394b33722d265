#pragma once
// Plays a particle effect, and the effects below it, from a binding.
#include "engine/core/Behaviour.h"
#include "engine/render/ParticleSystem.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

class ParticleActivator : public sw::Behaviour {
    SW_TYPE(ParticleActivator)
public:
    sw::Ref<sw::ParticleSystem> Target;

    void Play();
    static void Describe(sw::Schema<ParticleActivator>& s) {
        s.Field("Target", &ParticleActivator::Target).Op("Play", &ParticleActivator::Play);
    }
};
