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
}

}  // namespace sw
