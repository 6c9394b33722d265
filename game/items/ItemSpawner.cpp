#include "game/items/ItemSpawner.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/store/StoreSystem.h"
#include "game/core/LevelLoad.h"
#include "game/core/PrefsCodec.h"

SW_DEFINE_TYPE(ItemSpawner)
SW_DEFINE_TYPE(StartResource)

void ItemSpawner::Creation() { CreationSteps(); }

void ItemSpawner::CreationSteps() {
    if (!GridSystem) GridSystem = std::make_unique<GridSpace>(StartPoint, Cells, Size);
    GUID = gameObject().GetComponent<sw::StableIdentifier>();
    if (!GUID) throw sw::GameError(Label() + " needs a stable identifier");
    LevelLoad::OnSaveData += sw::Bind<&ItemSpawner::SaveData>(this);
    const int32_t saved = sw::StoreOf(world()).GetInt(GUID->Text(), 0);
    for (int32_t i = 0; i < saved; ++i) Spawn();
}

void ItemSpawner::SetMaxIndex(int32_t Index) {
    if (!FreeSpaces) FreeSpaces = std::make_unique<std::vector<int32_t>>();
    for (int32_t i = MaxIndex; i < Index; ++i) FreeSpaces->push_back(i);
    MaxIndex = Index;
}

Item* ItemSpawner::Spawn() {
    if (!HasSpace()) throw sw::GameError(Label() + ": no free cell to spawn into");
    if (!TargetItem) throw sw::GameError(Label() + " has no item template");
    auto lowest = std::min_element(FreeSpaces->begin(), FreeSpaces->end());
    const int32_t cell = *lowest;
    Item* item = TargetItem->Create(&transform(), GridSystem->GetPos(cell));
    item->OrderIndex = cell;
    item->OnPick += sw::Bind<&ItemSpawner::ItemPicked>(this);
    FreeSpaces->erase(lowest);
    return item;
}

void ItemSpawner::ItemPicked(Item* item) {
    if (!OnFreeingUp.IsEmpty() && !HasSpace()) OnFreeingUp.Invoke();
    if (!FreeSpaces) FreeSpaces = std::make_unique<std::vector<int32_t>>();
    FreeSpaces->push_back(item->OrderIndex);
    item->OnPick.Remove(sw::Bind<&ItemSpawner::ItemPicked>(this));
}

void ItemSpawner::SaveData() {
    sw::StoreOf(world()).SetInt(Required(*this, GUID, "GUID").Text(), MaxIndex - SpaceCount());
}

void StartResource::Creation() {
    SetMaxIndex(SpawnCount);
    CreationSteps();
    sw::SettingsStore& store = sw::StoreOf(world());
    if (PrefsCodec::GetBool(store, kFlagKey)) return;
    PrefsCodec::SetBool(store, kFlagKey, true);
    for (int32_t i = 0; i < SpawnCount; ++i) Spawn();
}
