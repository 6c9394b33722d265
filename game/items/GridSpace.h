#pragma once
// Turns a cell number into a local position on a grid of cells: along +x first, then row
// by row towards -z, then layer by layer upwards; numbers past the grid wrap around.
#include "game/core/GameTypes.h"

class GridSpace {
public:
    Vec3 ButtomLeftCorner{0.0f};
    Vec3 Size{1.0f};
    Vec3Int CellCount{1};
    Vec3 CornerOffset{0.0f};

    GridSpace() = default;
    GridSpace(Vec3 buttomLeftCorner, Vec3Int cellCount, Vec3 size)
        : ButtomLeftCorner(buttomLeftCorner), Size(size), CellCount(cellCount),
          CornerOffset(size.x * 0.5f, 0.0f, size.z * -0.5f) {}

    Vec3 GetPos(int32_t Index) const { return calculatePoint(ButtomLeftCorner, CellCount, Size, Index); }

    static Vec3 calculatePoint(Vec3 corner, Vec3Int cells, Vec3 size, int32_t Index) {
        if (cells.x < 1 || cells.y < 1 || cells.z < 1 || Index < 0)
            throw sw::GameError("grid cell counts must be at least 1 and cell numbers not negative");
        const int32_t col = Index % cells.x;
        const int32_t row = (Index / cells.x) % cells.z;
        const int32_t layer = (Index / (cells.x * cells.z)) % cells.y;
        return {corner.x + size.x * (static_cast<float>(col) + 0.5f), corner.y + size.y * static_cast<float>(layer),
                corner.z - size.z * (static_cast<float>(row) + 0.5f)};
    }
};
