/*
 * Takes an item from creation through pickup to its flights between holders. GoTo hands the target
 * slot to the Flight routine, which moves the item a little each frame and then reports the
 * arrival once.
 */
#include "game/items/Item.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"

SW_DEFINE_TYPE(Item)

void Item::ObjectInitiated() { Col = gameObject().GetComponent<sw::Collider>(); }

Item* Item::Create(sw::Transform* Parent, Vec3 Pos) const {
    Item* item = Get<Item>(Parent, Pos, Quat(1, 0, 0, 0), true);
    item->transform().SetLocalScale(Vec3(1.0f));
    // Carrying changes the scale, the callback and the collider, so a reused instance needs all
    // three set again.
    item->OnArrive = {};
    item->ActivateCol(true);
    return item;
}

void Item::Picked() { OnPick.Invoke(this); }

void Item::ActivateCol(bool Active) {
    if (sw::Collider* c = Col.Get()) c->SetEnabled(Active);
}

void Item::GoTo(sw::Transform* Parent, Vec3 Pos, const Arrival& Callback) {
    if (CurrentGo) StopRoutine(CurrentGo);
    // The parent comes first because Flight reads its start in the new parent's local space.
    transform().SetParent(Parent, true);
    OnArrive = Callback;
    CurrentGo = StartRoutine(Flight(Pos));
}

sw::Routine Item::Flight(Vec3 Pos) {
    float elapsed = 0.0f;
    const Vec3 start = transform().localPosition();
    const Quat startRot = transform().localRotation();
    const Quat identity(1, 0, 0, 0);
    for (;;) {
        // Also keeps a zero MoveDuration away from the division below.
        if (!(elapsed < MoveDuration)) {
            // Copied and cleared before the call, so the callback can start a new GoTo without
            // losing its own arrival or stopping this routine.
            const Arrival arrive = OnArrive;
            OnArrive = {};
            CurrentGo.Reset();
            if (arrive) arrive(this);
            co_return;
        }
        elapsed = std::min(elapsed + world().clock().deltaTime, MoveDuration);
        const float t = std::clamp(elapsed / MoveDuration, 0.0f, 1.0f);
        transform().SetLocalPosition(start + (Pos - start) * t);
        // Normalised linear interpolation, taking the short way round.
        Quat to = glm::dot(startRot, identity) < 0.0f ? -identity : identity;
        transform().SetLocalRotation(glm::normalize(startRot * (1.0f - t) + to * t));
        co_await sw::WaitForEndOfFrame{};
    }
}
