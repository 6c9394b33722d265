#pragma once
// What both gift factories do with a new product: it waits at the drop point, collider
// off, while the drop animation plays, and flies to its grid cell on the animation's event.
#include "engine/anim/Animation.h"
#include "engine/time/Routine.h"
#include "game/items/ItemSpawner.h"

// `dropped` is the factory's own flag, set by the drop event; the routine clears it when it
// takes the release. The factory owns the routine, so the flag outlives it.
inline sw::Routine DropProduct(sw::Ref<Item> product, sw::Transform* drop, sw::Ref<sw::Animation> place,
                               sw::Ref<ItemSpawner> grid, bool& dropped) {
    Item* item = product.Get();
    if (!item) co_return;
    item->ActivateCol(false);
    const Vec3 cell = item->transform().localPosition();
    item->transform().SetParent(drop, false);
    item->transform().SetLocalPosition(Vec3(0.0f));
    item->transform().SetLocalRotation(Quat(1, 0, 0, 0));
    if (sw::Animation* a = place.Get()) a->Play();
    co_await sw::WaitUntil([&dropped] { return dropped; });
    dropped = false;
    // The product may have gone with its scene meanwhile.
    item = product.Get();
    if (!item || !item->gameObject().activeInHierarchy()) co_return;
    item->ActivateCol(true);
    if (ItemSpawner* spawner = grid.Get()) item->GoTo(&spawner->transform(), cell);
}
