/*
 * Spots a product landing by comparing the shelf's free cells with a remembered copy, then starts
 * a delayed puff at a cell that is no longer free. Start takes the first copy, so cells filled
 * before it make no puff, and LateUpdate renews it after each change.
 */
#include "game/presentation/ShelfEffects.h"

#include <algorithm>

#include "engine/core/World.h"
#include "game/items/ItemSpawner.h"
#include "game/presentation/ParticlePool.h"

SW_DEFINE_TYPE(ShelfEffects)

void ShelfEffects::Describe(sw::Schema<ShelfEffects>& s) {
    s.Field("Puff", &ShelfEffects::Puff).Field("PuffSize", &ShelfEffects::PuffSize).Field("Delay", &ShelfEffects::Delay);
}

void ShelfEffects::Start() {
    ItemSpawner* shelf = gameObject().GetComponent<ItemSpawner>();
    if (!shelf) throw sw::GameError(Label() + " needs an item spawner on its object");
    shelf_ = shelf;
    free_.reserve(64);
    Remember(*shelf);
}

void ShelfEffects::Remember(const ItemSpawner& shelf) {
    free_.clear();
    if (shelf.FreeSpaces) free_.assign(shelf.FreeSpaces->begin(), shelf.FreeSpaces->end());
}

void ShelfEffects::LateUpdate() {
    const ItemSpawner* shelf = shelf_.Get();
    if (!shelf) return;
    const int32_t count = shelf->SpaceCount();
    if (count == static_cast<int32_t>(free_.size())) return;
    // A cell that was free and is not any more has just been given a product.
    if (count < static_cast<int32_t>(free_.size()) && shelf->GridSystem && Puff)
        for (int32_t cell : free_)
            if (std::find(shelf->FreeSpaces->begin(), shelf->FreeSpaces->end(), cell) == shelf->FreeSpaces->end()) {
                // The point is fixed in world space now, before the delay runs.
                StartRoutine(PuffLater(transform().TransformPoint(shelf->GridSystem->GetPos(cell))));
                // One puff per pass: with 3, 4 and 5 remembered and only 4 still free, cell 3 gets
                // it and 5 none.
                break;
            }
    Remember(*shelf);
}

sw::Routine ShelfEffects::PuffLater(Vec3 at) {
    co_await sw::WaitForSeconds{Delay};
    // Looked up after the wait, as the effect may have gone meanwhile.
    if (const ParticlePool* puff = Puff.Get()) puff->Play(at, PuffSize, true);
}
