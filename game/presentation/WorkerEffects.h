#pragma once
// What feeding a worker looks like and sounds like: a warm puff on the worker, a couple
// of sparkles rising over its head and a munch, for every food item it eats.
#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"

class Agent;
class HyperAudioEvent;
class ParticlePool;
class SplashManager;

class WorkerEffects : public sw::Behaviour {
    SW_TYPE(WorkerEffects)
public:
    sw::Ref<ParticlePool> Puff;
    float PuffSize = 0.6f;
    int32_t Splashes = 2;
    sw::Ref<HyperAudioEvent> Feed_sfx;

    void Start() override;
    static void Describe(sw::Schema<WorkerEffects>& s);

private:
    void Fed();

    sw::Ref<SplashManager> splashes_;
};
