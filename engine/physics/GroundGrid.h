#pragma once
// Broadphase: a uniform hash grid on the ground plane (x, z). An entry is listed in every
// cell its bounds cover, so an entry that stays in its cells costs nothing per step.
// Entries covering too many cells (a level-sized trigger) sit in one list every query sees.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/physics/Shapes.h"

namespace sw {

// Where an entry is listed; kept by the owner of the entry and handed back to the grid.
struct GridSpan {
    int32_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;
    bool listed = false;
    bool large = false;
    friend bool operator==(const GridSpan&, const GridSpan&) = default;
};

class GroundGrid {
public:
    explicit GroundGrid(float cellSize);

    void Insert(uint32_t id, const Aabb& bounds, GridSpan& span);
    // Relists the entry only when the cells it covers change.
    void Move(uint32_t id, const Aabb& bounds, GridSpan& span);
    void Remove(uint32_t id, GridSpan& span);

    // Calls visit(id) for every entry in the cells `bounds` covers. An entry covering several
    // of those cells is visited once per cell; callers dedupe.
    template <class Visit>
    void Query(const Aabb& bounds, Visit&& visit) const {
        for (uint32_t id : large_) visit(id);
        const GridSpan s = SpanOf(bounds);
        const int64_t count = (int64_t(s.x1) - s.x0 + 1) * (int64_t(s.z1) - s.z0 + 1);
        if (count > int64_t(cells_.size())) {
            // A query wider than the populated ground: walk the cells that exist instead.
            for (const auto& [key, ids] : cells_) {
                const int32_t x = int32_t(uint32_t(key >> 32));
                const int32_t z = int32_t(uint32_t(key));
                if (x < s.x0 || x > s.x1 || z < s.z0 || z > s.z1) continue;
                for (uint32_t id : ids) visit(id);
            }
            return;
        }
        for (int32_t x = s.x0; x <= s.x1; ++x) {
            for (int32_t z = s.z0; z <= s.z1; ++z) {
                auto it = cells_.find(Key(x, z));
                if (it == cells_.end()) continue;
                for (uint32_t id : it->second) visit(id);
            }
        }
    }

    float CellSize() const { return cellSize_; }

private:
    // Spans above this many cells go to the large list.
    static constexpr int64_t kMaxCellsPerEntry = 64;

    GridSpan SpanOf(const Aabb& bounds) const;
    static uint64_t Key(int32_t x, int32_t z) {
        return (uint64_t(uint32_t(x)) << 32) | uint32_t(z);
    }
    static void Unlist(std::vector<uint32_t>& list, uint32_t id);

    float cellSize_;
    float inverseCell_;
    // Cells are kept once created, even when empty, so walking back and forth over the
    // same ground allocates nothing.
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;
    std::vector<uint32_t> large_;
};

}  // namespace sw
