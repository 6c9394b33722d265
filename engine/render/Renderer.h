#pragma once
// The rendering service. Callers own handles to meshes, textures and materials and submit
// draws each frame between BeginFrame and EndFrame; the service batches them and, in the
// GL implementation, draws them. Nothing from the graphics API appears here, so the
// headless NullRenderer stands behind the same interface.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/FontAtlas.h"
#include "engine/render/FrameQueue.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/ResourcePool.h"

namespace sw {

class Renderer {
public:
    virtual ~Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Meshes. Invalid data (mismatched attribute counts, indices out of range, a partial
    // triangle) is refused: an error is logged and the handle is empty / false returned.
    MeshHandle CreateMesh(const MeshData& data);
    bool UpdateMesh(MeshHandle mesh, const MeshData& data);
    void DestroyMesh(MeshHandle mesh);
    bool IsValid(MeshHandle mesh) const { return meshes_.Get(mesh) != nullptr; }
    const MeshInfo* FindMesh(MeshHandle mesh) const { return meshes_.Get(mesh); }

    // Textures from RGBA8 pixels (rows top to bottom) or from an image file. A file that
    // fails to load gives an empty handle and a warning.
    TextureHandle CreateTexture(int width, int height, const uint8_t* rgba, bool repeat, bool linear);
    TextureHandle CreateTexture(const Image& image, bool repeat, bool linear);
    TextureHandle LoadTexture(const std::string& path, bool repeat = false, bool linear = true);
    void DestroyTexture(TextureHandle texture);
    bool IsValid(TextureHandle texture) const { return textures_.Get(texture) != nullptr; }

    // Materials are plain data kept here and shared by every draw that names them;
    // CloneMaterial makes an independent copy for one object.
    MaterialHandle CreateMaterial(const MaterialDesc& desc);
    // Throws std::invalid_argument for an empty or stale handle.
    MaterialDesc& EditMaterial(MaterialHandle material);
    const MaterialDesc* FindMaterial(MaterialHandle material) const { return materials_.Get(material); }
    MaterialHandle CloneMaterial(MaterialHandle material);
    void DestroyMaterial(MaterialHandle material);
    bool IsValid(MaterialHandle material) const { return materials_.Get(material) != nullptr; }

    // Retained mesh draws: kept and drawn every frame until changed or destroyed, so one
    // that does not change costs nothing per frame. A new transform alone is patched in
    // place; a new mesh, material or flags (or a material turning transparent or opaque)
    // re-sorts. Among draws of one mesh and material they are drawn by rising `order`,
    // before DrawMesh's. Like DrawMesh's, they are skipped while a resource they name is
    // gone. Setting or destroying an empty or destroyed handle does nothing.
    DrawHandle CreateDraw(MeshHandle mesh, MaterialHandle material, const glm::mat4& world, const DrawFlags& flags,
                          uint32_t order = 0);
    void SetDraw(DrawHandle draw, MeshHandle mesh, MaterialHandle material, const glm::mat4& world,
                 const DrawFlags& flags, uint32_t order = 0);
    void DestroyDraw(DrawHandle draw);
    bool IsValid(DrawHandle draw) const { return queue_.FindDraw(draw) != nullptr; }
    const FrameQueue::MeshDraw* FindDraw(DrawHandle draw) const { return queue_.FindDraw(draw); }
    // Rises when a mesh or material is destroyed or a mesh's data replaced, so holders of
    // retained draws can look their resources up again.
    uint64_t resourceStamp() const { return resourceStamp_; }

    // One frame. Draws naming a destroyed resource are skipped.
    void BeginFrame(const FrameView& view);
    // A mesh drawn in this frame only.
    void DrawMesh(MeshHandle mesh, MaterialHandle material, const glm::mat4& world, const DrawFlags& flags = {});
    // Camera-facing quads; texture empty: a soft round dot.
    void DrawParticles(std::span<const ParticleInstance> particles, TextureHandle texture = {});
    // Text in the world, `size` world units per em, centred on `position`: facing the
    // camera, or laid in the plane of `rotation` (text reads along +X, up is +Y).
    void DrawWorldText(std::string_view text, const glm::vec3& position, float size, const glm::vec4& colour);
    void DrawWorldText(std::string_view text, const glm::vec3& position, const glm::quat& rotation, float size,
                       const glm::vec4& colour);
    // The same in two steps, for a caller that shows one text for many frames: lay it out
    // once (glyphs in world units around the anchor, appended to `out`), then draw those
    // glyphs each frame, facing the camera or in the plane of `rotation`.
    void LayoutWorldText(std::string_view text, float size, std::vector<GlyphQuad>& out);
    void DrawWorldGlyphs(std::span<const GlyphQuad> glyphs, const glm::vec3& position, const glm::quat& rotation,
                         bool billboard, const glm::vec4& colour);
    // A sprite in the world (world-space UI): a quad of `size` world units in the XY plane
    // of `world`, centred on its origin, uv and fill as for DrawUiRect. Drawn blended and
    // depth tested, after the 3D scene, in submission order with the world texts.
    void DrawWorldSprite(TextureHandle texture, const glm::vec4& uv, const glm::mat4& world, const glm::vec2& size,
                         const glm::vec4& colour, const UiFill& fill = {});
    // Screen space, in pixels, drawn after the 3D scene in submission order.
    // uv is (u0, v0, u1, v1) of the sprite; sprite empty: a plain colour.
    void DrawUiRect(const UiRect& rect, const glm::vec4& colour, TextureHandle sprite = {},
                    const glm::vec4& uv = {0, 0, 1, 1}, const UiFill& fill = {});
    void DrawUiText(std::string_view text, const UiRect& rect, float sizePx, const glm::vec4& colour,
                    TextAlign align = TextAlign::TopLeft);
    // Screen-space quads kept across frames, for a caller that shows the same UI for many
    // frames: drawn every frame, before that frame's DrawUiRect and DrawUiText quads, until
    // set again. Setting is needed only when they change.
    void SetUiQuads(std::span<const FrameQueue::UiQuad> quads);
    // The quads DrawUiText would draw, appended to `out`.
    void LayoutUiText(std::string_view text, const UiRect& rect, float sizePx, const glm::vec4& colour,
                      TextAlign align, std::vector<FrameQueue::UiQuad>& out);
    glm::vec2 MeasureText(std::string_view text, float sizePx);
    void EndFrame();

    // Draw calls and triangles of the last finished frame.
    const RenderStats& Stats() const { return stats_; }
    // What the last finished frame did with its mesh draws (sorted all, or patched a few).
    const FrameQueue::Work& MeshWork() const { return queue_.LastWork(); }
    // How far the camera may move before what is in view is worked out again (see FrameQueue).
    void SetCullMargin(float margin) { queue_.SetCullMargin(margin); }

    // The last frame's pixels, RGBA8 with rows top to bottom. False without a GPU.
    virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
    bool SaveScreenshotPng(const std::string& path);

protected:
    Renderer() = default;

    struct TextureInfo {
        int width = 0, height = 0;
    };

    // Backend hooks. Slots are stable handle indices the backend may index its own arrays by.
    virtual void UploadMesh(uint32_t slot, const MeshData& data) = 0;
    virtual void ReleaseMesh(uint32_t slot) = 0;
    virtual void UploadTexture(uint32_t slot, int width, int height, const uint8_t* rgba, bool repeat,
                               bool linear) = 0;
    virtual void ReleaseTexture(uint32_t slot) = 0;
    // Draws (or accounts for) the finished queue and fills the stats.
    virtual void Render(const FrameQueue& queue, RenderStats& stats) = 0;

    const FontAtlas& Font();

    ResourcePool<MeshInfo, MeshHandle> meshes_;
    ResourcePool<TextureInfo, TextureHandle> textures_;
    ResourcePool<MaterialDesc, MaterialHandle> materials_;

private:
    void QueueWorldText(std::string_view text, const glm::vec3& position, const glm::quat& rotation, bool billboard,
                        float size, const glm::vec4& colour);

    FontAtlas font_;
    bool fontTried_ = false;
    std::vector<GlyphQuad> glyphScratch_;  // reused so steady frames do not allocate
    void NoteResourcesChanged();

    FrameQueue queue_;
    RenderStats stats_;
    uint64_t resourceStamp_ = 0;
};

// Checks mesh data; on failure returns false and names the problem in `why`.
bool ValidateMeshData(const MeshData& data, std::string& why);

}  // namespace sw
