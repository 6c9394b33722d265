/*
 * Converts container items into products on a timer whose interval is looked up by CurrentLevel.
 * Update takes an item from the container, hides it, spawns a product into the output grid and
 * starts the drop routine for it. SetLevel sizes the container and the grid from their own tables,
 * each of which needs an entry for the level.
 */
#include "game/production/Factory_gift2.h"

#include "game/production/ProductDrop.h"

#include "engine/anim/Animation.h"
#include "engine/core/World.h"

SW_DEFINE_TYPE(Factory_gift2)

namespace {
// The factory's name is only spelled out for the error: the rate is read every frame.
template <class T>
const T& AtLevel(const std::vector<T>& table, int32_t level, const sw::Component& who, const char* what) {
    if (level < 0 || static_cast<size_t>(level) >= table.size())
        throw sw::GameError(who.Label() + ": no " + what + " authored for level " + std::to_string(level));
    return table[static_cast<size_t>(level)];
}
}  // namespace

float Factory_gift2::SpawnRate() const { return AtLevel(SpawnRates, CurrentLevel, *this, "SpawnRates"); }

void Factory_gift2::Unlock(bool Active) {
    gameObject().SetActive(Active);
    if (!Active) return;
    PreSpawnTime = world().clock().time;
    DropPlace = gameObject().GetComponent<sw::Animation>();
}

void Factory_gift2::JustUnlocked() {
    Factory::JustUnlocked();
    Unlock(true);
}

void Factory_gift2::SetLevel(int32_t Level) {
    UnlockUpgrade(Level);
    FactoryContainer* container = Container.Get();
    ItemSpawner* spawner = Spawner.Get();
    if (!container || !spawner) throw sw::GameError(Label() + " needs its container and its output grid");
    container->SetMaxAmount(AtLevel(ContainerMax, Level, *this, "ContainerMax"));
    spawner->SetMaxIndex(AtLevel(StorageMax, Level, *this, "StorageMax"));
}

void Factory_gift2::Update() {
    const double now = world().clock().time;
    const double elapsed = now - PreSpawnTime;
    ItemSpawner* spawner = Spawner.Get();
    // Room is tested before GetItem is called, so a full grid costs no input item.
    if (!(elapsed > SpawnRate()) || !spawner || !spawner->HasSpace()) return;
    Item* item = Container->GetItem();
    if (!item) {
        // An empty container restarts the interval instead of being asked again on the next frame.
        // At a rate of 3 seconds, an item delivered 1 second after a failed try waits about 2
        // more.
        PreSpawnTime = now;
        return;
    }
    item->gameObject().SetActive(false);
    PreSpawnTime += elapsed;
    Item* product = spawner->Spawn();
    CurrentDrop = StartRoutine(DropBox(product));
}

sw::Routine Factory_gift2::DropBox(sw::Ref<Item> targetItem) {
    return DropProduct(targetItem, DropTransform ? DropTransform.Get() : &transform(), DropPlace, Spawner, DropedTrigger);
}

void Factory_gift2::StopDrop() {
    if (CurrentDrop) StopRoutine(CurrentDrop);
    CurrentDrop.Reset();
}
