#pragma once
// Plays a button's "hit" animation from a binding (the button's click).
#include "engine/core/Behaviour.h"
#include "engine/anim/Animator.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

class ButtonPack : public sw::Behaviour {
    SW_TYPE(ButtonPack)
public:
    sw::Ref<sw::Animator> anim;

    void HitAnim();
    static void Describe(sw::Schema<ButtonPack>& s) {
        s.Field("anim", &ButtonPack::anim).Op("HitAnim", &ButtonPack::HitAnim);
    }
};
