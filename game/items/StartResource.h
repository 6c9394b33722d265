#pragma once
// A heap: a shelf that fills itself once per level.
#include <cstdint>

#include "game/items/ItemSpawner.h"

class StartResource : public ItemSpawner {
    SW_TYPE(StartResource)
public:
    int32_t SpawnCount = 0;
    static constexpr const char* kFlagKey = "StartResource";
    static void Describe(sw::Schema<StartResource>& s);
    // Reports a heap larger than its grid, before play.
    void CheckAuthoring(sw::ContentCheck& check) const;
    // The cells of the grid: the most a heap can lay out.
    int64_t CellCount() const { return int64_t{Cells.x} * Cells.y * Cells.z; }

protected:
    void Creation() override;
};
