/*
 * Forwards a request to the animator; without one, nothing plays.
 */
#include "game/presentation/ButtonPack.h"

#include "engine/anim/Animator.h"

SW_DEFINE_TYPE(ButtonPack)

void ButtonPack::HitAnim() {
    if (sw::Animator* a = anim.Get()) a->Play("hit");
}
