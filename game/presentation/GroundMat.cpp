/*
 * Switches an outline on when a trigger contact begins and off when it ends, once IsPlayer has
 * accepted the collider.
 */
#include "game/presentation/GroundMat.h"

#include "engine/physics/Collider.h"
#include "engine/render/Outline.h"
#include "game/items/PlayerController.h"

SW_DEFINE_TYPE(GroundMat)

void GroundMat::Start() { outline = gameObject().GetComponent<sw::Outline>(); }

// The tag is not enough: the collider's direct parent must also hold a PlayerController, so a
// collider without a parent fails.
bool GroundMat::IsPlayer(sw::Collider& other) {
    if (!other.gameObject().CompareTag("Carrier")) return false;
    const sw::Transform* parent = other.transform().parent();
    return parent && parent->gameObject().GetComponent<PlayerController>();
}

void GroundMat::OnTriggerEnter(sw::Collider& other) {
    if (!IsPlayer(other)) return;
    if (sw::Outline* o = outline.Get()) o->SetEnabled(true);
}

void GroundMat::OnTriggerExit(sw::Collider& other) {
    if (!IsPlayer(other)) return;
    if (sw::Outline* o = outline.Get()) o->SetEnabled(false);
}
