#pragma once
// What of an instanced stream lies in the camera's view. The frame queue keeps its mesh
// instances, outlines and blob shadows whole from frame to frame; each is culled here by a
// world box per item against the view frustum. A group of items drawn by one call (a
// batch) whose items are all in view is drawn from the kept items as before, one with none
// in view is not drawn, and one in between is drawn from a compacted copy of the items in
// view, in their order: each group stays one call and the picture stays the same.
//
// Whether an item is in view is the caller's to say (FrameQueue tests boxes against a
// Frustum and keeps the answers with its draws); a stream only groups and compacts.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace sw {

// A run of items in an array: `count` from `first`.
struct ItemSpan {
    uint32_t first = 0, count = 0;
};

// An axis-aligned box in world space, by its centre and half extent.
struct WorldBox {
    glm::vec3 centre{0.0f};
    glm::vec3 half{0.0f};
};

// The box around the local box [lo, hi] carried by `world`.
WorldBox TransformBox(const glm::vec3& lo, const glm::vec3& hi, const glm::mat4& world);

// The clip volume of a view-projection as six planes facing in, each moved out by `margin`
// world units, so that a view moved less than that still lies inside it.
struct Frustum {
    // Plane i is nx[i] x + ny[i] y + nz[i] z + w[i] >= 0 inside; a[xyz] are the normals'
    // magnitudes. Kept by component so the six tests run side by side.
    float nx[6], ny[6], nz[6], w[6], ax[6], ay[6], az[6];
    static Frustum Of(const glm::mat4& viewProj, float margin);
    // Wholly on the outer side of one plane: nothing of it can reach the screen.
    bool Outside(const WorldBox& b) const {
        bool out = false;
        for (int i = 0; i < 6; ++i) {
            // The box's corner furthest along the plane's inward normal.
            const float far = nx[i] * b.centre.x + ny[i] * b.centre.y + nz[i] * b.centre.z + w[i] +
                              ax[i] * b.half.x + ay[i] * b.half.y + az[i] * b.half.z;
            out |= far < 0.0f;
        }
        return out;
    }
};

template <class T>
class CulledStream {
public:
    static constexpr uint32_t kNone = UINT32_MAX;
    // What a frame draws of one group: `count` items from `first`, in the kept items or in
    // `compacted`.
    struct Drawn {
        uint32_t group = 0;
        uint32_t first = 0, count = 0;
        bool compacted = false;
    };

    std::vector<Drawn> drawn;         // by rising group
    std::vector<T> compacted;         // the items in view of the groups partly in view
    std::vector<ItemSpan> changedCompacted;  // of `compacted`, written in the last frame

    void BeginFrame() { changedCompacted.clear(); }

    // Asks of every item whether it is in view: inView(item, group). `groups` are the
    // spans drawn by one call each, in order and covering `items`.
    template <class InView>
    void Classify(std::span<const T> items, std::span<const ItemSpan> groups, InView&& inView) {
        Room(visible_, items.size()).assign(items.size(), 0);
        Room(groupOf_, items.size()).resize(items.size());
        Room(shown_, groups.size()).assign(groups.size(), 0);
        for (uint32_t g = 0; g < groups.size(); ++g)
            for (uint32_t i = groups[g].first; i < groups[g].first + groups[g].count; ++i) {
                groupOf_[i] = g;
                visible_[i] = inView(i, g);
                shown_[g] += visible_[i];
            }
        Emit(items, groups);
    }

    // Only the items `moved` changed since the last frame (their kept copies are already
    // written): only they are asked again. The groups are as before.
    template <class InView>
    void Update(std::span<const T> items, std::span<const ItemSpan> groups, std::span<const uint32_t> moved,
                InView&& inView) {
        bool regroup = false;
        for (uint32_t i : moved) {
            if (i >= visible_.size()) continue;
            const uint8_t v = inView(i, groupOf_[i]);
            if (v == visible_[i]) continue;
            visible_[i] = v;
            shown_[groupOf_[i]] += v ? 1u : uint32_t(-1);
            regroup = true;
        }
        if (regroup) {  // an item came into view or left it: what is drawn changes
            Emit(items, groups);
            return;
        }
        // In view before and after: a compacted copy follows its item.
        patched_.clear();
        for (uint32_t i : moved)
            if (i < slot_.size() && slot_[i] != kNone) {
                compacted[slot_[i]] = items[i];
                patched_.push_back(slot_[i]);
            }
        AddSpans(patched_);
    }

    // Of the items, those in view (after the last Classify or Update).
    uint32_t Shown() const { return shownTotal_; }

private:
    // Lays out what is drawn from the visibility of every item, and marks the compacted
    // copies that differ from the last frame's.
    void Emit(std::span<const T> items, std::span<const ItemSpan> groups) {
        Room(drawn, groups.size()).clear();
        Room(scratch_, items.size()).clear();
        Room(patched_, items.size());
        Room(slot_, items.size()).assign(items.size(), kNone);
        shownTotal_ = 0;
        for (uint32_t g = 0; g < groups.size(); ++g) {
            const uint32_t n = shown_[g];
            shownTotal_ += n;
            if (n == 0) continue;
            if (n == groups[g].count) {
                drawn.push_back({g, groups[g].first, n, false});
                continue;
            }
            const uint32_t first = uint32_t(scratch_.size());
            for (uint32_t i = groups[g].first; i < groups[g].first + groups[g].count; ++i)
                if (visible_[i]) {
                    slot_[i] = uint32_t(scratch_.size());
                    scratch_.push_back(items[i]);
                }
            drawn.push_back({g, first, n, true});
        }
        patched_.clear();
        for (uint32_t k = 0; k < scratch_.size(); ++k)
            if (k >= compacted.size() || std::memcmp(&scratch_[k], &compacted[k], sizeof(T)) != 0) patched_.push_back(k);
        compacted.swap(scratch_);
        AddSpans(patched_);
    }

    // Room for n, grown by doubling as the kept arrays grow, so that a steady frame
    // never allocates.
    template <class V>
    static V& Room(V& v, size_t n) {
        if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
        return v;
    }

    // Adds the written slots as spans, neighbours joined.
    void AddSpans(std::vector<uint32_t>& slots) {
        Room(changedCompacted, compacted.size());  // never more spans than copies
        if (!std::is_sorted(slots.begin(), slots.end())) std::sort(slots.begin(), slots.end());
        for (uint32_t k : slots) {
            if (!changedCompacted.empty() && changedCompacted.back().first + changedCompacted.back().count == k)
                changedCompacted.back().count++;
            else if (changedCompacted.empty() || changedCompacted.back().first + changedCompacted.back().count < k)
                changedCompacted.push_back({k, 1});
        }
    }

    std::vector<uint8_t> visible_;   // by item
    std::vector<uint32_t> groupOf_;  // by item
    std::vector<uint32_t> slot_;     // by item: its place in `compacted`, or kNone
    std::vector<uint32_t> shown_;    // by group: its items in view
    std::vector<uint32_t> patched_;
    std::vector<T> scratch_;
    uint32_t shownTotal_ = 0;
};

}  // namespace sw
