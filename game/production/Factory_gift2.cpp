#include "game/production/Factory_gift2.h"

#include "engine/anim/Animation.h"
#include "engine/core/World.h"

SW_DEFINE_TYPE(Factory_gift2)

namespace {
template <class T>
const T& AtLevel(const std::vector<T>& table, int32_t level, const std::string& who, const char* what) {
    if (level < 0 || static_cast<size_t>(level) >= table.size())
        throw sw::GameError(who + ": no " + what + " authored for level " + std::to_string(level));
    return table[static_cast<size_t>(level)];
}
}  // namespace

float Factory_gift2::SpawnRate() const { return AtLevel(SpawnRates, CurrentLevel, Label(), "SpawnRates"); }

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
    container->SetMaxAmount(AtLevel(ContainerMax, Level, Label(), "ContainerMax"));
    spawner->SetMaxIndex(AtLevel(StorageMax, Level, Label(), "StorageMax"));
}

void Factory_gift2::Update() {
    const double now = world().clock().time;
    const double elapsed = now - PreSpawnTime;
    ItemSpawner* spawner = Spawner.Get();
    if (!(elapsed > SpawnRate()) || !spawner || !spawner->HasSpace()) return;
    Item* item = Container->GetItem();
    if (!item) {
        PreSpawnTime = now;
        return;
    }
    item->gameObject().SetActive(false);
    PreSpawnTime += elapsed;
    Item* product = spawner->Spawn();
    CurrentDrop = StartRoutine(DropBox(product));
}

sw::Routine Factory_gift2::DropBox(sw::Ref<Item> targetItem) {
    Item* item = targetItem.Get();
    item->ActivateCol(false);
    const Vec3 cell = item->transform().localPosition();
    sw::Transform* drop = DropTransform ? DropTransform.Get() : &transform();
    item->transform().SetParent(drop, false);
    item->transform().SetLocalPosition(Vec3(0.0f));
    item->transform().SetLocalRotation(Quat(1, 0, 0, 0));
    if (sw::Animation* a = DropPlace.Get()) a->Play();
    co_await sw::WaitUntil([this] { return DropedTrigger; });
    DropedTrigger = false;
    // The product may be gone by now (its scene unloading).
    item = targetItem.Get();
    if (!item || !item->gameObject().activeInHierarchy()) co_return;
    item->ActivateCol(true);
    if (ItemSpawner* spawner = Spawner.Get()) item->GoTo(&spawner->transform(), cell);
}

void Factory_gift2::StopDrop() {
    if (CurrentDrop) StopRoutine(CurrentDrop);
    CurrentDrop.Reset();
}
