#include "game/items/StartResource.h"

#include "engine/core/ContentCheck.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/store/StoreSystem.h"
#include "game/core/LevelLoad.h"
#include "game/core/PrefsCodec.h"

SW_DEFINE_TYPE(StartResource)

void StartResource::Describe(sw::Schema<StartResource>& s) {
    s.Base<ItemSpawner>().Field("SpawnCount", &StartResource::SpawnCount).Min(1).Check(&StartResource::CheckAuthoring);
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
