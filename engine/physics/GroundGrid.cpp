#include "engine/physics/GroundGrid.h"

#include <algorithm>
#include <cmath>

namespace sw {
namespace {

// Cell coordinates are clamped so that far-away or non-finite bounds stay representable.
constexpr float kMaxCell = float(1 << 24);

int32_t CellCoord(float v, float inverseCell) {
    float c = std::floor(v * inverseCell);
    if (!(c > -kMaxCell)) c = -kMaxCell;  // also catches NaN
    if (c > kMaxCell) c = kMaxCell;
    return int32_t(c);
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
        for (int32_t z = span.z0; z <= span.z1; ++z) cells_[Key(x, z)].push_back(id);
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
                auto it = cells_.find(Key(x, z));
                if (it != cells_.end()) Unlist(it->second, id);
            }
        }
    }
    span = GridSpan{};
}

void GroundGrid::Unlist(std::vector<uint32_t>& list, uint32_t id) {
    auto it = std::find(list.begin(), list.end(), id);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
}

}  // namespace sw
