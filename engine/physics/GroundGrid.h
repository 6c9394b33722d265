#pragma once
// Broadphase: a uniform hash grid on the ground plane (x, z). An entry is listed in every
// cell its bounds cover, so an entry that stays in its cells costs nothing per step.
// Entries covering too many cells (a level-sized trigger) sit in one list every query sees.
#include <cstdint>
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
            for (const Slot& slot : slots_) {
                if (slot.cell == kEmpty) continue;
                const int32_t x = int32_t(uint32_t(slot.key >> 32));
                const int32_t z = int32_t(uint32_t(slot.key));
                if (x < s.x0 || x > s.x1 || z < s.z0 || z > s.z1) continue;
                for (uint32_t id : cells_[slot.cell]) visit(id);
            }
            return;
        }
        for (int32_t x = s.x0; x <= s.x1; ++x) {
            for (int32_t z = s.z0; z <= s.z1; ++z) {
                const uint32_t cell = Find(Key(x, z));
                if (cell == kEmpty) continue;
                for (uint32_t id : cells_[cell]) visit(id);
            }
        }
    }

    float CellSize() const { return cellSize_; }

    // Makes every cell `bounds` covers now, so that entries moving onto that ground later
    // allocate nothing. Ground outside it still gets its cells when first reached. Bounds that
    // are not finite or span more than kMaxReservedCells are refused (returns false) and
    // nothing is made.
    bool Reserve(const Aabb& bounds);
    // Cells made so far, and the bytes the grid holds for them (tables and lists).
    size_t CellCount() const { return cells_.size(); }
    size_t MemoryBytes() const;

    // At most this many cells are made up front (a 400 m square at 2 m cells).
    static constexpr int64_t kMaxReservedCells = 40000;

private:
    // Spans above this many cells go to the large list.
    static constexpr int64_t kMaxCellsPerEntry = 64;
    // Entries a new cell has room for before its list grows.
    static constexpr size_t kCellReserve = 16;

    GridSpan SpanOf(const Aabb& bounds) const;
    static uint64_t Key(int32_t x, int32_t z) {
        return (uint64_t(uint32_t(x)) << 32) | uint32_t(z);
    }
    static void Unlist(std::vector<uint32_t>& list, uint32_t id);

    // Cell lookup: open addressing with linear probing over a power-of-two table. Cells are
    // never removed, so walking back and forth over the same ground allocates nothing.
    static constexpr uint32_t kEmpty = ~0u;
    struct Slot {
        uint64_t key = 0;
        uint32_t cell = kEmpty;
    };
    static uint64_t Hash(uint64_t key) { return (key ^ (key >> 29)) * 0x9E3779B97F4A7C15ull; }
    uint32_t Find(uint64_t key) const;
    std::vector<uint32_t>& CellAt(uint64_t key);  // creates the cell when missing
    void Grow();
    void Rehash(size_t slotCount);

    float cellSize_;
    float inverseCell_;
    std::vector<Slot> slots_;
    std::vector<std::vector<uint32_t>> cells_;
    std::vector<uint32_t> large_;
};

}  // namespace sw
