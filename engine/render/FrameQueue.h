#pragma once
// One frame's submissions as plain data, and their grouping into batches: identical
// (mesh, material) pairs become one instanced batch, outlines and blob shadows are
// gathered, UI quads and world texts and sprites of one texture are drawn together
// wherever that leaves the picture as submitted. Containers are reused from frame to frame, so a steady frame allocates
// nothing.
#include <cstdint>
#include <vector>

#include "engine/render/FontAtlas.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/ResourcePool.h"

namespace sw {

// What the renderer keeps about a mesh apart from its GPU buffers.
struct MeshInfo {
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
    int triangles = 0;
    bool hasUvs = false;
};

class FrameQueue {
public:
    struct MeshDraw {
        MeshHandle mesh;
        MaterialHandle material;
        glm::mat4 world;
        DrawFlags flags;
    };
    struct MeshBatch {
        MeshHandle mesh;
        MaterialHandle material;
        uint32_t firstInstance = 0, count = 0;
        bool transparent = false;
    };
    struct OutlineInstance {
        glm::mat4 world;  // already grown around the mesh centre by the outline width
        glm::vec4 colour;
    };
    struct OutlineBatch {
        MeshHandle mesh;
        uint32_t first = 0, count = 0;
    };
    // Blob shadow: an ellipse on the ground around (x, z) spanned by two half-axes
    // (ax, az) and (bx, bz), the object's footprint turned with it; darkness 0..1.
    struct Shadow {
        float x, z, strength, unused;
        float ax, az, bx, bz;
    };
    struct ParticleRange {
        uint32_t first = 0, count = 0;
        TextureHandle texture;
    };
    struct WorldText {
        uint32_t firstGlyph = 0, glyphCount = 0;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        bool billboard = true;
        glm::vec4 colour{1.0f};
    };
    // A textured quad in the XY plane of `world`, centred on its origin (world-space UI).
    struct WorldSprite {
        glm::mat4 world{1.0f};
        glm::vec2 size{1.0f};
        glm::vec4 uv{0, 0, 1, 1};
        glm::vec4 colour{1.0f};
        TextureHandle texture;  // empty: plain colour
        UiFill fill;
    };
    // World texts and sprites in submission order, so later ones draw over earlier ones.
    struct WorldItem {
        bool sprite = false;
        uint32_t index = 0;  // into worldSprites or worldTexts
    };
    struct UiQuad {
        UiRect rect;
        glm::vec4 uv{0, 0, 1, 1};  // u0, v0, u1, v1
        glm::vec4 colour{1.0f};
        TextureHandle texture;     // empty: plain colour (or the font atlas for text)
        UiFill fill;
        bool text = false;
    };

    void Begin(const FrameView& view);
    // Sorts and groups the mesh draws (skipping draws whose mesh or material is gone) and
    // regroups the UI quads and the world texts and sprites.
    void Finish(const ResourcePool<MeshInfo, MeshHandle>& meshes,
                const ResourcePool<MaterialDesc, MaterialHandle>& materials);

    FrameView view;
    std::vector<MeshDraw> draws;
    std::vector<ParticleInstance> particles;
    std::vector<ParticleRange> particleRanges;
    std::vector<GlyphQuad> worldGlyphs;  // in world units around the text's anchor
    std::vector<WorldText> worldTexts;
    std::vector<WorldSprite> worldSprites;
    std::vector<WorldItem> worldItems;
    std::vector<UiQuad> ui;

    // Filled by Finish.
    std::vector<glm::mat4> instances;
    std::vector<MeshBatch> batches;
    std::vector<OutlineInstance> outlines;
    std::vector<OutlineBatch> outlineBatches;
    std::vector<Shadow> shadows;
    int triangles = 0;  // of the meshes, outlines included

private:
    // Moves each UI quad, and each world text and sprite, back to the last group of its
    // texture that no later-drawn item under it separates it from, so that runs of one
    // texture grow while the picture stays as submitted.
    void GroupByTexture();
    // Assigns groups to the first `count` entries of keys_ and bounds_; true when the
    // order changes.
    bool Regroup(size_t count);
    template <class T>
    void Reorder(std::vector<T>& items, std::vector<T>& scratch);

    std::vector<uint64_t> order_;
    std::vector<uint64_t> keys_;
    std::vector<glm::vec4> bounds_;
    std::vector<int32_t> group_;
    std::vector<uint64_t> groupKey_;
    std::vector<uint32_t> groupStart_;
    std::vector<UiQuad> uiScratch_;
    std::vector<WorldItem> worldScratch_;
};

}  // namespace sw
