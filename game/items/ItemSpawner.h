#pragma once
// A shelf of grid cells: places each new item in the lowest free cell, frees the cell when
// the item is picked, tells its owner when a full shelf gets room, saves how many items
// lie on it.
#include <vector>

#include "engine/store/StableIdentifier.h"
#include "game/items/GridSpace.h"
#include "game/items/Item.h"

namespace sw {
class ContentCheck;
}

class ItemSpawner : public sw::Behaviour {
    SW_TYPE(ItemSpawner)
public:
    sw::Ref<sw::Transform> SpawnPoint;
    sw::Ref<Item> TargetItem;
    Vec3Int Cells{1};
    Vec3 Size{1.0f};
    Vec3 StartPoint{0.0f};
    int32_t MaxIndex = 0;
    std::unique_ptr<GridSpace> GridSystem;
    std::unique_ptr<std::vector<int32_t>> FreeSpaces;  // created by SetMaxIndex
    sw::Callback<> OnFreeingUp;
    sw::Ref<sw::StableIdentifier> GUID;

    bool HasSpace() const { return FreeSpaces && !FreeSpaces->empty(); }
    int32_t SpaceCount() const { return FreeSpaces ? static_cast<int32_t>(FreeSpaces->size()) : 0; }
    void SetMaxIndex(int32_t Index);
    Item* Spawn();
    void SaveData();
    void ItemPicked(Item* item);

    void Awake() override { Creation(); }

    static void Describe(sw::Schema<ItemSpawner>& s) {
        s.Field("SpawnPoint", &ItemSpawner::SpawnPoint)
            .Field("TargetItem", &ItemSpawner::TargetItem)
            .Required()
            .Field("Cells", &ItemSpawner::Cells)
            .Field("Size", &ItemSpawner::Size)
            .Field("StartPoint", &ItemSpawner::StartPoint);
    }

protected:
    // The creation step (StartResource replaces it).
    virtual void Creation();
    void CreationSteps();

private:
    // Lays out saved items not yet on the shelf, as far as its usable cells go.
    void RestoreSaved();
    // Saved items waiting for their cells: the owner raises the shelf to the size it had
    // when they were saved only after the spawner is created.
    int32_t unrestored_ = 0;
};
