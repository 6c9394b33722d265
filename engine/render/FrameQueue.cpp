#include "engine/render/FrameQueue.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

namespace sw {

void FrameQueue::Begin(const FrameView& v) {
    view = v;
    draws.clear();
    particles.clear();
    particleRanges.clear();
    worldGlyphs.clear();
    worldTexts.clear();
    worldSprites.clear();
    worldItems.clear();
    ui.clear();
}

void FrameQueue::Finish(const ResourcePool<MeshInfo, MeshHandle>& meshes,
                        const ResourcePool<MaterialDesc, MaterialHandle>& materials) {
    instances.clear();
    batches.clear();
    outlines.clear();
    outlineBatches.clear();
    shadows.clear();
    triangles = 0;

    // Sort key: transparent last, then material, then mesh; the low bits keep the draw
    // index so equal keys stay in submission order. Slot numbers beyond the key's bits
    // only cost extra batches: grouping below compares the full handles.
    order_.clear();
    for (uint32_t i = 0; i < draws.size(); ++i) {
        const MeshDraw& d = draws[i];
        const MaterialDesc* m = materials.Get(d.material);
        if (!m || !meshes.Get(d.mesh)) continue;
        uint64_t transparent = m->colour.a < 0.999f ? 1 : 0;
        uint64_t key = (transparent << 63) | (uint64_t(d.material.index & 0x7FFF) << 48) |
                       (uint64_t(d.mesh.index & 0xFFFF) << 32) | i;
        order_.push_back(key);
    }
    std::sort(order_.begin(), order_.end());

    for (uint64_t key : order_) {
        const MeshDraw& d = draws[uint32_t(key)];
        const MeshInfo& info = *meshes.Get(d.mesh);
        bool transparent = (key >> 63) != 0;
        if (batches.empty() || batches.back().mesh != d.mesh || batches.back().material != d.material)
            batches.push_back({d.mesh, d.material, uint32_t(instances.size()), 0, transparent});
        batches.back().count++;
        instances.push_back(d.world);
        triangles += info.triangles;

        const glm::vec3 centre = (info.boundsMin + info.boundsMax) * 0.5f;
        const glm::vec3 extent = glm::max(info.boundsMax - info.boundsMin, glm::vec3(1e-3f));
        if (d.flags.castShadow) {
            glm::vec3 c = glm::vec3(d.world * glm::vec4(centre, 1.0f));
            // The footprint's half-axes on the ground, widened a little because the blob's
            // soft edge fades out before its rim.
            const float soft = 0.7f;
            const glm::vec3 a = glm::vec3(d.world[0]) * (extent.x * soft);
            const glm::vec3 b = glm::vec3(d.world[2]) * (extent.z * soft);
            float bottom = glm::vec3(d.world * glm::vec4(centre.x, info.boundsMin.y, centre.z, 1.0f)).y;
            // The blob fades as the object rises off the ground.
            float strength = std::clamp(1.0f - bottom / 4.0f, 0.0f, 1.0f);
            if (strength > 0.0f) shadows.push_back({c.x, c.z, strength, 0.0f, a.x, a.z, b.x, b.z});
        }
        if (d.flags.outline.enabled) {
            // Grow the mesh about its centre so the silhouette gains about `width` per side.
            glm::vec3 grow = glm::vec3(1.0f) + 2.0f * d.flags.outline.width / extent;
            glm::mat4 m = d.world * glm::translate(glm::mat4(1.0f), centre) * glm::scale(glm::mat4(1.0f), grow) *
                          glm::translate(glm::mat4(1.0f), -centre);
            outlines.push_back({m, d.flags.outline.colour});
        }
    }

    // Outlines were appended in draw order, where equal meshes are adjacent within each
    // material; group consecutive runs of the same mesh.
    uint32_t oi = 0;
    for (uint64_t key : order_) {
        const MeshDraw& d = draws[uint32_t(key)];
        if (!d.flags.outline.enabled) continue;
        if (outlineBatches.empty() || outlineBatches.back().mesh != d.mesh)
            outlineBatches.push_back({d.mesh, oi, 0});
        outlineBatches.back().count++;
        if (const MeshInfo* m = meshes.Get(d.mesh)) triangles += m->triangles;
        ++oi;
    }
    GroupByTexture();
}

namespace {
// Screen bounds as (min x, min y, max x, max y).
bool Overlap(const glm::vec4& a, const glm::vec4& b) { return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w; }

constexpr uint64_t kFontKey = ~uint64_t(0);
// Bounds that overlap nothing (min beyond max).
constexpr glm::vec4 kNothing{1e30f, 1e30f, -1e30f, -1e30f};
uint64_t KeyOf(TextureHandle t) { return uint64_t(t.index) << 32 | t.generation; }
// How many items of a frame are searched for an earlier group to join.
constexpr size_t kSearched = 256;
}  // namespace

bool FrameQueue::Regroup(size_t count) {
    group_.clear();
    groupKey_.clear();
    for (size_t i = 0; i < count; ++i) {
        // An item may join an earlier group of its texture as long as no item drawn in a
        // later group lies under it: that item would then be drawn over it. Past the first
        // kSearched items the search would cost more than the draws it saves: they may only
        // join the last group, which keeps their order.
        int32_t lowest = groupKey_.empty() ? 0 : int32_t(groupKey_.size()) - 1;
        if (i < kSearched) {
            lowest = 0;
            for (size_t j = 0; j < i; ++j)
                if (Overlap(bounds_[j], bounds_[i])) lowest = std::max(lowest, group_[j]);
        }
        int32_t group = -1;
        for (int32_t g = int32_t(groupKey_.size()) - 1; g >= lowest; --g)
            if (groupKey_[size_t(g)] == keys_[i]) {
                group = g;
                break;
            }
        if (group < 0) {
            group = int32_t(groupKey_.size());
            groupKey_.push_back(keys_[i]);
        }
        group_.push_back(group);
    }
    if (groupKey_.size() == count) return false;  // nothing joined: the order stands
    // Where each group starts once the items are laid out group after group.
    groupStart_.assign(groupKey_.size() + 1, 0);
    for (int32_t g : group_) ++groupStart_[size_t(g) + 1];
    for (size_t g = 1; g < groupStart_.size(); ++g) groupStart_[g] += groupStart_[g - 1];
    return true;
}

template <class T>
void FrameQueue::Reorder(std::vector<T>& items, std::vector<T>& scratch) {
    scratch.resize(items.size());
    // Within a group the items keep their submission order.
    for (size_t i = 0; i < items.size(); ++i) scratch[groupStart_[size_t(group_[i])]++] = items[i];
    items.swap(scratch);
}

void FrameQueue::GroupByTexture() {
    keys_.clear();
    bounds_.clear();
    for (const UiQuad& u : ui) {
        keys_.push_back(u.text ? kFontKey : KeyOf(u.texture));
        bounds_.push_back({u.rect.x, u.rect.y, u.rect.x + u.rect.width, u.rect.y + u.rect.height});
    }
    if (Regroup(ui.size())) Reorder(ui, uiScratch_);

    // World texts and sprites, by their bounds on screen (in clip space: the same picture).
    const glm::mat4 viewProj = view.ProjectionMatrix() * view.ViewMatrix();
    const glm::vec3 camRight = view.cameraRotation * glm::vec3(view.mirrorX ? -1.0f : 1.0f, 0.0f, 0.0f);
    const glm::vec3 camUp = view.cameraRotation * glm::vec3(0, 1, 0);
    keys_.clear();
    bounds_.clear();
    for (const WorldItem& item : worldItems) {
        glm::vec4 box = kNothing;
        int behind = 0, corners = 0;
        auto add = [&](const glm::vec3& p) {
            const glm::vec4 c = viewProj * glm::vec4(p, 1.0f);
            ++corners;
            if (c.w <= 1e-4f) {
                ++behind;
                return;
            }
            box = {std::min(box.x, c.x / c.w), std::min(box.y, c.y / c.w), std::max(box.z, c.x / c.w), std::max(box.w, c.y / c.w)};
        };
        if (item.sprite) {
            const WorldSprite& sp = worldSprites[item.index];
            keys_.push_back(KeyOf(sp.texture));
            const glm::vec2 h = sp.size * 0.5f;
            for (glm::vec2 c : {glm::vec2(-h.x, -h.y), glm::vec2(h.x, -h.y), glm::vec2(h.x, h.y), glm::vec2(-h.x, h.y)})
                add(glm::vec3(sp.world * glm::vec4(c, 0.0f, 1.0f)));
        } else {
            const WorldText& t = worldTexts[item.index];
            keys_.push_back(kFontKey);
            const glm::vec3 right = t.billboard ? camRight : t.rotation * glm::vec3(1, 0, 0);
            const glm::vec3 up = t.billboard ? camUp : t.rotation * glm::vec3(0, 1, 0);
            glm::vec4 local{1e30f, 1e30f, -1e30f, -1e30f};
            for (uint32_t i = t.firstGlyph; i < t.firstGlyph + t.glyphCount; ++i) {
                const GlyphQuad& g = worldGlyphs[i];
                local = {std::min(local.x, g.x0), std::min(local.y, g.y0), std::max(local.z, g.x1), std::max(local.w, g.y1)};
            }
            if (t.glyphCount > 0)
                for (glm::vec2 c : {glm::vec2(local.x, local.y), glm::vec2(local.z, local.y), glm::vec2(local.z, local.w),
                                    glm::vec2(local.x, local.w)})
                    add(t.position + right * c.x - up * c.y);
        }
        if (behind == corners) {
            box = kNothing;  // wholly behind the camera: never drawn, covers nothing
        } else if (behind > 0) {
            box = {-1e30f, -1e30f, 1e30f, 1e30f};  // partly behind: taken to cover everything
        } else {
            // Only what lies on the screen can cover anything.
            box = {std::max(box.x, -1.0f), std::max(box.y, -1.0f), std::min(box.z, 1.0f), std::min(box.w, 1.0f)};
            if (box.x >= box.z || box.y >= box.w) box = kNothing;
        }
        bounds_.push_back(box);
    }
    if (Regroup(worldItems.size())) Reorder(worldItems, worldScratch_);
}

}  // namespace sw
