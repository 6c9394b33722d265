#include "game/items/ItemSpawner.h"

#include <algorithm>

#include "engine/core/ContentCheck.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/store/StoreSystem.h"
#include "game/core/LevelLoad.h"
#include "game/core/PrefsCodec.h"

SW_DEFINE_TYPE(ItemSpawner)

void ItemSpawner::Creation() { CreationSteps(); }

void ItemSpawner::CreationSteps() {
    if (!GridSystem) GridSystem = std::make_unique<GridSpace>(StartPoint, Cells, Size);
    GUID = gameObject().GetComponent<sw::StableIdentifier>();
    if (!GUID) throw sw::GameError(Label() + " needs a stable identifier");
    LevelLoad::OnSaveData += sw::Bind<&ItemSpawner::SaveData>(this);
    unrestored_ = std::max(sw::StoreOf(world()).GetInt(GUID->Text(), 0), 0);
    RestoreSaved();
}

void ItemSpawner::RestoreSaved() {
    for (; unrestored_ > 0 && HasSpace(); --unrestored_) Spawn();
}

void ItemSpawner::SetMaxIndex(int32_t Index) {
    if (!FreeSpaces) FreeSpaces = std::make_unique<std::vector<int32_t>>();
    for (int32_t i = MaxIndex; i < Index; ++i) FreeSpaces->push_back(i);
    MaxIndex = Index;
    // A shelf saved at a higher level of its building gets its items back as the level
    // is replayed: the building comes up at level 0 and raises its shelf step by step.
    RestoreSaved();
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
    // Items not laid out yet (their cells are not usable yet) are still the shelf's.
    sw::StoreOf(world()).SetInt(Required(*this, GUID, "GUID").Text(), MaxIndex - SpaceCount() + unrestored_);
}
