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
    frameUi.clear();
}

namespace {

bool Transparent(const MaterialDesc& m) { return m.colour.a < 0.999f; }

// The blob under a draw; false when it stands too high for one.
bool ShadowOf(const MeshInfo& info, const glm::mat4& world, FrameQueue::Shadow& out) {
    const glm::vec3 centre = (info.boundsMin + info.boundsMax) * 0.5f;
    const glm::vec3 extent = glm::max(info.boundsMax - info.boundsMin, glm::vec3(1e-3f));
    const glm::vec3 c = glm::vec3(world * glm::vec4(centre, 1.0f));
    // The footprint's half-axes on the ground, widened a little because the blob's soft
    // edge fades out before its rim.
    const float soft = 0.7f;
    const glm::vec3 a = glm::vec3(world[0]) * (extent.x * soft);
    const glm::vec3 b = glm::vec3(world[2]) * (extent.z * soft);
    const float bottom = glm::vec3(world * glm::vec4(centre.x, info.boundsMin.y, centre.z, 1.0f)).y;
    // The blob fades as the object rises off the ground.
    const float strength = std::clamp(1.0f - bottom / 4.0f, 0.0f, 1.0f);
    out = {c.x, c.z, strength, 0.0f, a.x, a.z, b.x, b.z};
    return strength > 0.0f;
}

// The mesh grown about its centre so the silhouette gains about `width` per side.
glm::mat4 OutlineOf(const MeshInfo& info, const glm::mat4& world, float width) {
    const glm::vec3 centre = (info.boundsMin + info.boundsMax) * 0.5f;
    const glm::vec3 extent = glm::max(info.boundsMax - info.boundsMin, glm::vec3(1e-3f));
    const glm::vec3 grow = glm::vec3(1.0f) + 2.0f * width / extent;
    return world * glm::translate(glm::mat4(1.0f), centre) * glm::scale(glm::mat4(1.0f), grow) *
           glm::translate(glm::mat4(1.0f), -centre);
}

bool SameLook(const FrameQueue::MeshDraw& a, const FrameQueue::MeshDraw& b) {
    return a.mesh == b.mesh && a.material == b.material && a.flags == b.flags;
}

// Immediate draws follow every retained one of their batch.
constexpr uint32_t kImmediateOrder = 0x80000000u;

}  // namespace

DrawHandle FrameQueue::AddDraw(const MeshDraw& draw, uint32_t order) {
    Retained r;
    r.draw = draw;
    r.order = std::min(order, kImmediateOrder - 1);
    r.adding = true;
    const DrawHandle h = retained_.Insert(r);
    added_.push_back(h);
    return h;
}

bool FrameQueue::SetDraw(DrawHandle handle, const MeshDraw& draw, uint32_t order) {
    Retained* r = retained_.Get(handle);
    if (!r) return false;
    order = std::min(order, kImmediateOrder - 1);
    if (!SameLook(r->draw, draw)) {
        rebuild_ = true;
        r->draw = draw;
        r->order = order;
        r->viewKnown = 0;
        return true;
    }
    if (r->order != order) {
        // Taken out of the kept order and merged in again at its new place.
        r->order = order;
        if (!r->adding) {
            r->adding = true;
            r->reinserting = r->inOrder;
            added_.push_back(handle);
        }
    }
    if (r->draw.world == draw.world) return true;
    r->draw.world = draw.world;
    r->viewKnown = 0;
    if (!r->moved) {
        r->moved = true;
        moved_.push_back(handle);
    }
    return true;
}

void FrameQueue::RemoveDraw(DrawHandle handle) {
    if (retained_.Remove(handle)) removed_ = true;
}

const FrameQueue::MeshDraw* FrameQueue::FindDraw(DrawHandle handle) const {
    const Retained* r = retained_.Get(handle);
    return r ? &r->draw : nullptr;
}

void FrameQueue::NoteMaterialEdited(MaterialHandle material) {
    if (material.index >= editedListed_.size()) editedListed_.resize(size_t(material.index) + 1, 0);
    if (editedListed_[material.index]) return;
    editedListed_[material.index] = 1;
    edited_.push_back(material);
}

void FrameQueue::Finish(const ResourcePool<MeshInfo, MeshHandle>& meshes,
                        const ResourcePool<MaterialDesc, MaterialHandle>& materials) {
    // An edited material that turned transparent or opaque moves its draws in the sort.
    for (MaterialHandle m : edited_) {
        editedListed_[m.index] = 0;
        const MaterialDesc* desc = materials.Get(m);
        if (!desc || m.index >= builtTransparency_.size() || builtTransparency_[m.index] == 0) continue;
        if (builtTransparency_[m.index] != (Transparent(*desc) ? 2 : 1)) rebuild_ = true;
    }
    edited_.clear();

    changedInstances.clear();
    shadowsChanged = outlinesChanged = false;
    dirtyInstances_.clear();
    dirtyShadows_.clear();
    dirtyOutlines_.clear();
    shadowsRelaid_ = false;
    work_ = {};
    // Draws submitted for one frame are sorted in with the retained ones, so a frame with
    // any (or the first frame after) sorts everything. Draws added or removed alone are
    // merged into the kept order; draws that only moved are patched where they stand.
    const bool immediate = !draws.empty();
    if (rebuild_ || immediate || hadImmediate_) {
        Sort(meshes, materials);
    } else if (!added_.empty() || removed_) {
        Merge(meshes, materials);
    } else if (!Patch(meshes, materials)) {
        Sort(meshes, materials);
    }
    hadImmediate_ = immediate;
    Cull(meshes);
    GroupByTexture();
}

bool FrameQueue::SortKeyOf(const MeshDraw& d, uint32_t order, const ResourcePool<MeshInfo, MeshHandle>& meshes,
                       const ResourcePool<MaterialDesc, MaterialHandle>& materials, uint64_t& key) {
    const MaterialDesc* m = materials.Get(d.material);
    if (!m || !meshes.Get(d.mesh)) return false;
    const bool transparent = Transparent(*m);
    if (d.material.index >= builtTransparency_.size()) builtTransparency_.resize(size_t(d.material.index) + 1, 0);
    builtTransparency_[d.material.index] = transparent ? 2 : 1;
    // Transparent last, then material, then mesh, then the draw's order. Slot numbers
    // beyond the key's bits only cost extra batches: Layout compares the full handles.
    key = (uint64_t(transparent) << 63) | (uint64_t(d.material.index & 0x7FFF) << 48) |
          (uint64_t(d.mesh.index & 0xFFFF) << 32) | order;
    return true;
}

void FrameQueue::Sort(const ResourcePool<MeshInfo, MeshHandle>& meshes,
                      const ResourcePool<MaterialDesc, MaterialHandle>& materials) {
    rebuild_ = removed_ = false;
    added_.clear();
    std::fill(builtTransparency_.begin(), builtTransparency_.end(), uint8_t(0));
    sorted_.clear();
    retained_.ForEach([&](DrawHandle h, Retained& r) {
        r.fresh = true;
        r.adding = r.reinserting = false;
        r.instance = r.shadow = r.outline = kNone;  // until laid out
        uint64_t key = 0;
        r.inOrder = SortKeyOf(r.draw, r.order, meshes, materials, key);
        if (r.inOrder) sorted_.push_back({key, h.index, h});
    });
    for (uint32_t i = 0; i < draws.size(); ++i) {
        uint64_t key = 0;
        if (SortKeyOf(draws[i], kImmediateOrder + i, meshes, materials, key)) sorted_.push_back({key, i, {}});
    }
    std::sort(sorted_.begin(), sorted_.end());
    work_.sorted = uint32_t(sorted_.size());
    Layout(meshes, 0);
}

void FrameQueue::Merge(const ResourcePool<MeshInfo, MeshHandle>& meshes,
                       const ResourcePool<MaterialDesc, MaterialHandle>& materials) {
    // The new draws sorted among themselves, then merged into the kept order without the
    // removed ones; only from the first place where the order differs do instances shift.
    newEntries_.clear();
    for (DrawHandle h : added_)
        if (Retained* r = retained_.Get(h)) {
            r->fresh = true;
            uint64_t key = 0;
            if (SortKeyOf(r->draw, r->order, meshes, materials, key)) newEntries_.push_back({key, h.index, h});
        }
    std::sort(newEntries_.begin(), newEntries_.end());
    work_.sorted = uint32_t(newEntries_.size());
    merged_.clear();
    uint32_t firstShift = UINT32_MAX;
    size_t n = 0;
    for (const SortEntry& e : sorted_) {
        while (n < newEntries_.size() && newEntries_[n] < e) {
            firstShift = std::min(firstShift, uint32_t(merged_.size()));
            merged_.push_back(newEntries_[n++]);
        }
        const Retained* r = retained_.Get(e.retained);
        if (!r || r->reinserting) {  // removed, or placed again among the new ones
            firstShift = std::min(firstShift, uint32_t(merged_.size()));
            continue;
        }
        merged_.push_back(e);
    }
    if (n < newEntries_.size()) firstShift = std::min(firstShift, uint32_t(merged_.size()));
    merged_.insert(merged_.end(), newEntries_.begin() + ptrdiff_t(n), newEntries_.end());
    sorted_.swap(merged_);
    for (DrawHandle h : added_)
        if (Retained* r = retained_.Get(h)) {
            r->adding = r->reinserting = r->inOrder = false;
            r->instance = r->shadow = r->outline = kNone;  // until laid out
        }
    for (const SortEntry& e : newEntries_)
        if (Retained* r = retained_.Get(e.retained)) r->inOrder = true;
    added_.clear();
    removed_ = false;
    Layout(meshes, firstShift);
}

void FrameQueue::ClearOutputs() {
    instances.clear();
    batches.clear();
    outlines.clear();
    outlineBatches.clear();
    shadows.clear();
    shadowOwner_.clear();
    outlineOwner_.clear();
    triangles = 0;
}

void FrameQueue::Layout(const ResourcePool<MeshInfo, MeshHandle>& meshes, uint32_t unchangedBefore) {
    // Instances before `unchangedBefore` sit where they were; of those, only the moved
    // ones are written again.
    uint32_t firstWritten = unchangedBefore;
    for (DrawHandle h : moved_)
        if (Retained* r = retained_.Get(h)) {
            r->moved = false;
            r->fresh = true;
            if (r->instance != kNone) firstWritten = std::min(firstWritten, r->instance);
        }
    moved_.clear();
    ClearOutputs();

    for (const SortEntry& e : sorted_) {
        Retained* r = e.retained ? retained_.Get(e.retained) : nullptr;
        const MeshDraw& d = r ? r->draw : draws[e.tie];
        const MeshInfo& info = *meshes.Get(d.mesh);
        const bool transparent = (e.key >> 63) != 0;
        if (batches.empty() || batches.back().mesh != d.mesh || batches.back().material != d.material)
            batches.push_back({d.mesh, d.material, uint32_t(instances.size()), 0, transparent});
        batches.back().count++;
        if (r) r->instance = uint32_t(instances.size());
        instances.push_back(d.world);
        triangles += info.triangles;
        if (d.flags.castShadow) {
            Shadow s;
            bool shown;
            if (r && !r->fresh) {  // kept from before: its blob is known
                s = r->shadowData;
                shown = r->shadowShown;
            } else {
                shown = ShadowOf(info, d.world, s);
            }
            if (r) {
                r->shadowData = s;
                r->shadowShown = shown;
                r->shadow = shown ? uint32_t(shadows.size()) : kNone;
            }
            if (shown) {
                shadows.push_back(s);
                shadowOwner_.push_back(e.retained);
            }
        } else if (r) {
            r->shadow = kNone;
        }
        if (r) r->fresh = false;
        if (d.flags.outline.enabled) {
            if (r) r->outline = uint32_t(outlines.size());
            outlines.push_back({OutlineOf(info, d.world, d.flags.outline.width), d.flags.outline.colour});
            outlineOwner_.push_back(e.retained);
        } else if (r) {
            r->outline = kNone;
        }
    }
    work_.rebuilt = true;
    work_.visited = uint32_t(sorted_.size());

    // Outlines were appended in draw order, where equal meshes are adjacent within each
    // material; group consecutive runs of the same mesh.
    uint32_t oi = 0;
    for (const SortEntry& e : sorted_) {
        const Retained* r = e.retained ? retained_.Get(e.retained) : nullptr;
        const MeshDraw& d = r ? r->draw : draws[e.tie];
        if (!d.flags.outline.enabled) continue;
        if (outlineBatches.empty() || outlineBatches.back().mesh != d.mesh) outlineBatches.push_back({d.mesh, oi, 0});
        outlineBatches.back().count++;
        if (const MeshInfo* m = meshes.Get(d.mesh)) triangles += m->triangles;
        ++oi;
    }
    if (firstWritten < instances.size())
        changedInstances.push_back({firstWritten, uint32_t(instances.size()) - firstWritten});
    shadowsChanged = outlinesChanged = true;
}

bool FrameQueue::Patch(const ResourcePool<MeshInfo, MeshHandle>& meshes,
                       const ResourcePool<MaterialDesc, MaterialHandle>& materials) {
    bool relayShadows = false;
    dirtyInstances_.clear();
    for (DrawHandle h : moved_) {
        Retained* r = retained_.Get(h);
        if (!r) continue;
        ++work_.visited;
        if (r->instance == kNone) {  // names a resource that is gone: not drawn
            r->moved = false;
            continue;
        }
        const MeshDraw& d = r->draw;
        const MeshInfo* found = meshes.Get(d.mesh);
        if (!found || !materials.Get(d.material)) return false;  // gone unannounced: rebuild
        const MeshInfo& info = *found;
        r->moved = false;
        instances[r->instance] = d.world;
        dirtyInstances_.push_back(r->instance);
        if (d.flags.castShadow) {
            const bool shown = ShadowOf(info, d.world, r->shadowData);
            if (shown != r->shadowShown) {
                r->shadowShown = shown;
                relayShadows = true;  // a blob appears or goes: the later ones shift
            } else if (shown) {
                shadows[r->shadow] = r->shadowData;
                dirtyShadows_.push_back(r->shadow);
                shadowsChanged = true;
            }
        }
        if (d.flags.outline.enabled) {
            outlines[r->outline].world = OutlineOf(info, d.world, d.flags.outline.width);
            dirtyOutlines_.push_back(r->outline);
            outlinesChanged = true;
        }
    }
    moved_.clear();

    if (relayShadows) {
        shadows.clear();
        shadowOwner_.clear();
        for (const SortEntry& e : sorted_) {
            Retained* r = retained_.Get(e.retained);
            if (!r || !r->draw.flags.castShadow) continue;
            r->shadow = kNone;
            if (!r->shadowShown) continue;
            r->shadow = uint32_t(shadows.size());
            shadows.push_back(r->shadowData);
            shadowOwner_.push_back(e.retained);
        }
        shadowsChanged = shadowsRelaid_ = true;
    }

    // The moved instances as spans, neighbours joined.
    std::sort(dirtyInstances_.begin(), dirtyInstances_.end());
    for (uint32_t i : dirtyInstances_) {
        if (!changedInstances.empty() && changedInstances.back().first + changedInstances.back().count == i)
            changedInstances.back().count++;
        else
            changedInstances.push_back({i, 1});
    }
    return true;
}

}  // namespace sw
