#include "engine/physics/GroundGrid.h"

#include <algorithm>
#include <cmath>

namespace sw {
namespace {

// Cell coordinates are clamped so that far-away or non-finite bounds stay representable.
constexpr float kMaxCell = float(1 << 24);

int32_t CellCoord(float v, float inverseCell) {
    float c = v * inverseCell;
    if (!(c > -kMaxCell)) c = -kMaxCell;  // also catches NaN
    if (c > kMaxCell) c = kMaxCell;
    // Rounds down without a library call; this runs for every move and query.
    const int32_t i = int32_t(c);
    return float(i) > c ? i - 1 : i;
}

}  // namespace

GroundGrid::GroundGrid(float cellSize)
    : cellSize_(cellSize > 0.0f ? cellSize : 1.0f), inverseCell_(1.0f / cellSize_) {}

GridSpan GroundGrid::SpanOf(const Aabb& b) const {
    GridSpan s;
    s.x0 = CellCoord(b.min.x, inverseCell_);
    s.z0 = CellCoord(b.min.z, inverseCell_);
    s.x1 = std::max(CellCoord(b.max.x, inverseCell_), s.x0);
    s.z1 = std::max(CellCoord(b.max.z, inverseCell_), s.z0);
    return s;
}

void GroundGrid::Insert(uint32_t id, const Aabb& bounds, GridSpan& span) {
    span = SpanOf(bounds);
    span.listed = true;
    const int64_t count = (int64_t(span.x1) - span.x0 + 1) * (int64_t(span.z1) - span.z0 + 1);
    span.large = count > kMaxCellsPerEntry;
    if (span.large) {
        large_.push_back(id);
        return;
    }
    for (int32_t x = span.x0; x <= span.x1; ++x) {
        for (int32_t z = span.z0; z <= span.z1; ++z) CellAt(Key(x, z)).push_back(id);
    }
}

void GroundGrid::Move(uint32_t id, const Aabb& bounds, GridSpan& span) {
    GridSpan next = SpanOf(bounds);
    next.listed = span.listed;
    next.large = span.large;
    if (span.listed && next == span) return;
    Remove(id, span);
    Insert(id, bounds, span);
}

void GroundGrid::Remove(uint32_t id, GridSpan& span) {
    if (!span.listed) return;
    if (span.large) {
        Unlist(large_, id);
    } else {
        for (int32_t x = span.x0; x <= span.x1; ++x) {
            for (int32_t z = span.z0; z <= span.z1; ++z) {
                const uint32_t cell = Find(Key(x, z));
                if (cell != kEmpty) Unlist(cells_[cell], id);
            }
        }
    }
    span = GridSpan{};
}

uint32_t GroundGrid::Find(uint64_t key) const {
    if (slots_.empty()) return kEmpty;
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(key) >> 32 & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.cell == kEmpty || slot.key == key) return slot.cell;
    }
}

std::vector<uint32_t>& GroundGrid::CellAt(uint64_t key) {
    // Kept at most half full so probes stay short.
    if (2 * (cells_.size() + 1) > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    size_t i = Hash(key) >> 32 & mask;
    while (slots_[i].cell != kEmpty && slots_[i].key != key) i = (i + 1) & mask;
    if (slots_[i].cell == kEmpty) {
        slots_[i] = {key, uint32_t(cells_.size())};
        // Room for a crowd from the start: a list that grew one mover at a time would
        // allocate again each time more movers than ever before met in the cell.
        cells_.emplace_back().reserve(kCellReserve);
    }
    return cells_[slots_[i].cell];
}

void GroundGrid::Grow() { Rehash(slots_.empty() ? 256 : slots_.size() * 2); }

bool GroundGrid::Reserve(const Aabb& bounds) {
    for (float v : {bounds.min.x, bounds.min.z, bounds.max.x, bounds.max.z})
        if (!std::isfinite(v)) return false;
    const GridSpan s = SpanOf(bounds);
    const int64_t count = (int64_t(s.x1) - s.x0 + 1) * (int64_t(s.z1) - s.z0 + 1);
    if (count > kMaxReservedCells) return false;
    // Size the tables once for the whole ground (and what is made on demand beside it),
    // rather than growing them cell by cell.
    const size_t wanted = cells_.size() + size_t(count);
    size_t slots = slots_.empty() ? 256 : slots_.size();
    while (2 * (wanted + 1) > slots) slots *= 2;
    if (slots != slots_.size()) Rehash(slots);
    cells_.reserve(wanted);
    for (int32_t x = s.x0; x <= s.x1; ++x)
        for (int32_t z = s.z0; z <= s.z1; ++z) CellAt(Key(x, z));
    return true;
}

size_t GroundGrid::MemoryBytes() const {
    size_t bytes = slots_.capacity() * sizeof(Slot) + cells_.capacity() * sizeof(cells_[0]) +
                   large_.capacity() * sizeof(uint32_t);
    for (const std::vector<uint32_t>& cell : cells_) bytes += cell.capacity() * sizeof(uint32_t);
    return bytes;
}

void GroundGrid::Rehash(size_t slotCount) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slotCount, Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.cell == kEmpty) continue;
        size_t i = Hash(slot.key) >> 32 & mask;
        while (slots_[i].cell != kEmpty) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

void GroundGrid::Unlist(std::vector<uint32_t>& list, uint32_t id) {
    auto it = std::find(list.begin(), list.end(), id);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
}

}  // namespace sw
