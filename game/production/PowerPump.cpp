/*
 * Plays a pump effect from the start of its state and, when Deactive runs, hides it and passes
 * itself to the callback given by the latest Active.
 */
#include "game/production/PowerPump.h"

#include "engine/core/TypeRegistry.h"

SW_DEFINE_TYPE(PowerPump)

void PowerPump::Describe(sw::Schema<PowerPump>& s) {
    s.Field("Anim", &PowerPump::Anim).Field("AnimName", &PowerPump::AnimName).Op("Deactive", &PowerPump::Deactive);
}

void PowerPump::Active(const sw::Delegate<PowerPump*>& PumpCallback) {
    gameObject().SetActive(true);
    if (sw::Animator* a = Anim.Get()) a->Play(AnimName, 0, 0.0f);
    OnPumpCallBack = PumpCallback;
}

void PowerPump::Deactive() {
    gameObject().SetActive(false);
    OnPumpCallBack.Invoke(this);
}
