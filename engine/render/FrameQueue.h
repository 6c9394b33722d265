#pragma once
// One frame's submissions as plain data, and their grouping into batches: identical
// (mesh, material) pairs become one instanced batch, outlines and blob shadows are
// gathered, UI quads and world texts and sprites of one texture are drawn together
// wherever that leaves the picture as submitted. Containers are reused from frame to
// frame, so a steady frame allocates nothing.
//
// Mesh draws come two ways: submitted for one frame (`draws`), or retained from frame to
// frame until changed or removed. The sorted order, batches, instance matrices, shadows
// and outlines of the retained draws are kept across frames: a frame re-sorts only when
// the set of draws or a sort key changed, patches the matrices of draws that only moved,
// and does nothing for draws that did not change. What of them lies outside the camera's
// view is left out of what is drawn (ViewCull.h), the kept arrays staying whole.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/FontAtlas.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/ResourcePool.h"
#include "engine/render/ViewCull.h"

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

    // A span of `instances` (or of another output array).
    using Span = ItemSpan;
    // What the last Finish did with the mesh draws.
    struct Work {
        bool rebuilt = false;  // the output of every draw was laid out again
        uint32_t sorted = 0;   // draws given a sort key and sorted (all, or those just added)
        uint32_t visited = 0;  // draws laid out, or else draws patched in place
        uint32_t tested = 0;   // instances, outlines and shadows tested against the view
    };

    void Begin(const FrameView& view);
    // Sorts and groups the mesh draws (skipping draws whose mesh or material is gone) and
    // regroups the UI quads and the world texts and sprites.
    void Finish(const ResourcePool<MeshInfo, MeshHandle>& meshes,
                const ResourcePool<MaterialDesc, MaterialHandle>& materials);

    // Retained draws. Among draws of one mesh and material, retained ones are drawn by
    // rising `order`, then the draws submitted for the frame in their order.
    DrawHandle AddDraw(const MeshDraw& draw, uint32_t order);
    // Replaces a retained draw. A new transform alone is patched in place; any other
    // change re-sorts. False for an empty or removed handle.
    bool SetDraw(DrawHandle handle, const MeshDraw& draw, uint32_t order);
    void RemoveDraw(DrawHandle handle);
    const MeshDraw* FindDraw(DrawHandle handle) const;
    size_t RetainedCount() const { return retained_.Size(); }
    // A mesh or material that retained draws may name was destroyed, or a mesh's data
    // changed: the next Finish sorts everything again.
    void NoteResourcesChanged() {
        rebuild_ = true;
        ++cullStamp_;  // a mesh's bounds may have changed
    }
    // A material was handed out for editing: the next Finish re-sorts if its
    // transparency, part of the sort key, changed.
    void NoteMaterialEdited(MaterialHandle material);
    const Work& LastWork() const { return work_; }

    // Screen-space quads kept from frame to frame, drawn (before the frame's own `frameUi`)
    // every frame until set again, so a UI that did not change costs nothing here.
    void SetKeptUi(std::span<const UiQuad> quads);

    FrameView view;
    std::vector<MeshDraw> draws;
    std::vector<ParticleInstance> particles;
    std::vector<ParticleRange> particleRanges;
    std::vector<GlyphQuad> worldGlyphs;  // in world units around the text's anchor
    std::vector<WorldText> worldTexts;
    std::vector<WorldSprite> worldSprites;
    std::vector<WorldItem> worldItems;
    std::vector<UiQuad> frameUi;  // screen-space quads for this frame only

    // Filled by Finish: every screen-space quad in drawing order, the kept ones first.
    // Kept from the last frame (and `uiChanged` false) when nothing in it changed.
    std::vector<UiQuad> ui;
    bool uiChanged = true;

    // Filled by Finish.
    std::vector<glm::mat4> instances;
    std::vector<MeshBatch> batches;
    std::vector<OutlineInstance> outlines;
    std::vector<OutlineBatch> outlineBatches;
    std::vector<Shadow> shadows;
    int triangles = 0;  // of the meshes, outlines included
    // What the last Finish changed in the arrays above, for a backend that keeps them
    // between frames: the spans of `instances` (all of it after a rebuild), and whether
    // `shadows` and `outlines` changed at all. Batches change only on a rebuild.
    std::vector<Span> changedInstances;
    bool shadowsChanged = false, outlinesChanged = false;

    // What of the batches, outline batches and blob shadows above lies in view and is
    // drawn: groups are the indices of `batches` and `outlineBatches`, and the shadows
    // are one group. Each keeps its compacted copies between frames as `instances` does.
    const CulledStream<glm::mat4>& DrawnInstances() const { return drawnInstances_; }
    const CulledStream<OutlineInstance>& DrawnOutlines() const { return drawnOutlines_; }
    const CulledStream<Shadow>& DrawnShadows() const { return drawnShadows_; }
    int drawnTriangles = 0;  // of the meshes and outlines drawn
    // How far (world units) the camera may move before what is in view is tested again;
    // things this near outside the view are drawn meanwhile. 0: tested whenever it moves.
    void SetCullMargin(float margin) {
        cullMargin_ = std::max(margin, 0.0f);
        culled_ = false;
    }
    float cullMargin() const { return cullMargin_; }
    static constexpr float kDefaultCullMargin = 1.0f;

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Retained {
        MeshDraw draw;
        uint32_t order = 0;
        // Where its output sits (kNone: not drawn, or casting no shadow or outline now).
        uint32_t instance = kNone, shadow = kNone, outline = kNone;
        Shadow shadowData{};     // its blob, kept even while too high to show
        bool shadowShown = false;
        bool moved = false;      // listed in moved_
        bool fresh = true;       // new or moved since its blob was worked out
        bool inOrder = false;    // has an entry in sorted_
        bool adding = false;     // listed in added_
        bool reinserting = false;  // and its entry in sorted_ is to be dropped
        // Whether its instance, shadow and outline (bits kInstance, kShadow, kOutline) are
        // in view, known for the bits in viewKnown as long as viewStamp is cullStamp_.
        uint32_t viewStamp = 0;
        uint8_t viewKnown = 0, inView = 0;
    };
    static constexpr uint8_t kInstance = 1, kShadow = 2, kOutline = 4;
    struct SortEntry {
        uint64_t key;
        uint32_t tie;            // submission index of an immediate draw, else the slot
        DrawHandle retained;     // empty for an immediate draw
        friend bool operator<(const SortEntry& a, const SortEntry& b) {
            return a.key != b.key ? a.key < b.key : a.tie < b.tie;
        }
    };

    // Gives every draw its key and sorts them all.
    void Sort(const ResourcePool<MeshInfo, MeshHandle>& meshes,
              const ResourcePool<MaterialDesc, MaterialHandle>& materials);
    // Sorts only the draws just added, and merges them into the kept order.
    void Merge(const ResourcePool<MeshInfo, MeshHandle>& meshes,
               const ResourcePool<MaterialDesc, MaterialHandle>& materials);
    // Makes batches, instances, shadows and outlines from the sorted order; instances
    // before `unchangedBefore` are known to stand where they did.
    void Layout(const ResourcePool<MeshInfo, MeshHandle>& meshes, uint32_t unchangedBefore);
    bool SortKeyOf(const MeshDraw& d, uint32_t order, const ResourcePool<MeshInfo, MeshHandle>& meshes,
                   const ResourcePool<MaterialDesc, MaterialHandle>& materials, uint64_t& key);
    // Patches the draws that only moved; false when that is not enough and a rebuild is due.
    bool Patch(const ResourcePool<MeshInfo, MeshHandle>& meshes,
               const ResourcePool<MaterialDesc, MaterialHandle>& materials);
    void ClearOutputs();
    // Works out what of the laid-out arrays is in view: everything tested again after a
    // layout or once the camera moved past the margin, else only what moved.
    void Cull(const ResourcePool<MeshInfo, MeshHandle>& meshes);
    bool ViewStillCovered() const;
    // Whether `box` is in view; the answer is kept with the retained draw `owner` (if any)
    // under `part` and given again until the draw changes or the frustum is made anew.
    template <class BoxOf>
    bool InView(DrawHandle owner, uint8_t part, BoxOf&& box);

    ResourcePool<Retained, DrawHandle> retained_;
    std::vector<DrawHandle> moved_;
    std::vector<SortEntry> sorted_;          // the drawn order
    std::vector<SortEntry> newEntries_, merged_;
    std::vector<DrawHandle> added_;          // since the last layout
    bool removed_ = false;                   // a draw was removed since the last layout
    std::vector<uint8_t> builtTransparency_;  // by material slot: 0 unused, 1 opaque, 2 transparent
    std::vector<MaterialHandle> edited_;
    std::vector<uint8_t> editedListed_;      // by material slot
    std::vector<uint32_t> dirtyInstances_, dirtyShadows_, dirtyOutlines_;
    bool shadowsRelaid_ = false;  // the last Patch laid every shadow out again
    bool rebuild_ = true;
    bool hadImmediate_ = false;  // last frame had draws submitted for it alone
    Work work_;

    CulledStream<glm::mat4> drawnInstances_;
    CulledStream<OutlineInstance> drawnOutlines_;
    CulledStream<Shadow> drawnShadows_;
    std::vector<Span> batchSpans_, outlineSpans_;
    // The retained draw behind each shadow and outline (empty: a draw for one frame).
    std::vector<DrawHandle> shadowOwner_, outlineOwner_;
    Frustum cullFrustum_{};
    uint32_t cullStamp_ = 1;  // rises whenever what was known to be in view may no longer be
    uint32_t culledStamp_ = 0;  // the stamp the streams were last classified under
    FrameView culledFrom_;  // the view the frustum was made from
    bool culled_ = false;
    float cullMargin_ = kDefaultCullMargin;

    // Moves each UI quad, and each world text and sprite, back to the last group of its
    // texture that no later-drawn item under it separates it from, so that runs of one
    // texture grow while the picture stays as submitted.
    void GroupByTexture();
    void GroupUi(std::vector<UiQuad>& quads);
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
    std::vector<glm::vec4> groupBounds_;  // covering every item of the group
    std::vector<int32_t> groupHead_;      // its last item, or -1
    std::vector<int32_t> nextInGroup_;    // by item: the group's item before it, or -1
    std::vector<uint32_t> groupStart_;
    std::vector<UiQuad> uiScratch_;
    std::vector<UiQuad> keptUi_;    // as set, grouped by texture
    bool keptUiSet_ = true;         // since the last Finish
    bool hadFrameUi_ = false;       // the last frame had quads of its own
    std::vector<WorldItem> worldScratch_;
};

}  // namespace sw
