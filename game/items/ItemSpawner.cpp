#include "game/items/ItemSpawner.h"

#include <algorithm>

#include "engine/core/ContentCheck.h"
#include "engine/core/Log.h"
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

void StartResource::CheckAuthoring(sw::ContentCheck& check) const {
    if (SpawnCount > CellCount())
        check.Problem(*this, "SpawnCount " + std::to_string(SpawnCount) + " is more than its grid's " +
                                 std::to_string(CellCount()) + " cells (Cells)");
}

void StartResource::Creation() {
    // A heap is at most its grid: a damaged count would lay out items without end.
    const int32_t count = static_cast<int32_t>(std::clamp<int64_t>(SpawnCount, 0, std::max<int64_t>(CellCount(), 0)));
    if (count != SpawnCount)
        sw::Log::Error(Label() + ": SpawnCount " + std::to_string(SpawnCount) + " does not fit its grid; laying out " +
                       std::to_string(count));
    SetMaxIndex(count);
    CreationSteps();
    sw::SettingsStore& store = sw::StoreOf(world());
    // A flag that is there but cannot be read was set by an earlier run of this level:
    // laying the heap out again would add it to what that run saved.
    const sw::StoredType flag = store.TypeOf(kFlagKey);
    if (flag != sw::StoredType::Missing && flag != sw::StoredType::Int) {
        sw::Log::Error(std::string(kFlagKey) + " cannot be read; the start resources are not laid out again");
        return;
    }
    if (PrefsCodec::GetBool(store, kFlagKey)) return;
    // The flag is set once the heap is laid out: a spawner that fails here leaves it
    // unset, so fixed content lays the heap out at the next start.
    for (int32_t i = 0; i < count; ++i) Spawn();
    PrefsCodec::SetBool(store, kFlagKey, true);
    // The heap's count is stored with the flag, so a game that dies before its next save
    // finds the heap it laid out instead of a level with neither.
    SaveData();
}
