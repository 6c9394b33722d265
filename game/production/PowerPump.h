#pragma once
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Callback.h"

// One reusable pump effect: shown and played by its source, hidden again by the event at
// the end of its animation, which hands it back.
class PowerPump : public sw::Behaviour {
    SW_TYPE(PowerPump)
public:
    sw::Ref<sw::Animator> Anim;
    sw::Callback<PowerPump*> OnPumpCallBack;
    std::string AnimName = "Pump";

    void Active(const sw::Delegate<PowerPump*>& PumpCallback);
    void Deactive();

    static void Describe(sw::Schema<PowerPump>& s);
};
