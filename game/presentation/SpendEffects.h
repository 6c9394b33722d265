#pragma once
// What a payment looks like: a puff where each item lands in its spend area, and when the
// area is paid in full a burst over the building it serves, with sparkles thrown from the
// patch to it.
#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"

class Item;
class ParticlePool;
class SpendArea;
class SplashManager;

class SpendEffects : public sw::Behaviour {
    SW_TYPE(SpendEffects)
public:
    sw::Ref<ParticlePool> Puff;        // played where each item lands
    float PuffSize = 0.5f;
    sw::Ref<ParticlePool> FinishPuff;  // played over the building when the area is paid
    float FinishPuffSize = 2.0f;
    int32_t FinishSplashes = 6;        // sparkles thrown from the patch to the building

    void Start() override;
    static void Describe(sw::Schema<SpendEffects>& s);

private:
    void ItemPaid(Item* item);
    void Finished();

    sw::Ref<SpendArea> area_;
    sw::Ref<SplashManager> splashes_;
};
