/*
 * Implements the part of the renderer that works on plain data: it checks meshes and images, keeps
 * them in pools addressed by handles, and collects a frame's draws in queue_. Resource calls
 * validate first, then insert into a pool, then pass the slot index to the upload and release
 * functions. Draw calls append to the queue between BeginFrame and EndFrame, which finishes the
 * queue against the mesh and material pools and passes it to Render. Text is laid out through one
 * font atlas, loaded on first use.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "engine/core/Log.h"

namespace sw {
namespace {
constexpr int kMaxTextureSize = 8192;

// The bounds start from the first vertex rather than from zero, so a mesh spanning x 5 to 7 is not
// stretched to reach the origin. A mesh without positions keeps MeshInfo's default bounds.
MeshInfo Describe(const MeshData& d) {
    MeshInfo info;
    if (!d.positions.empty()) {
        info.boundsMin = info.boundsMax = d.positions[0];
        for (const glm::vec3& p : d.positions) {
            info.boundsMin = glm::min(info.boundsMin, p);
            info.boundsMax = glm::max(info.boundsMax, p);
        }
    }
    info.triangles = static_cast<int>(d.TriangleCount());
    info.hasUvs = !d.uvs.empty();
    return info;
}
}  // namespace

glm::mat4 FrameView::ViewMatrix() const {
    const glm::mat4 view = glm::inverse(glm::translate(glm::mat4(1.0f), cameraPosition) * glm::mat4_cast(cameraRotation));
    // The flip is applied after the view, in camera space: a point at x = 2 lands at x = -2.
    // Mirroring also reverses the winding of triangles on screen, which matters to face culling.
    return mirrorX ? glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f)) * view : view;
}

glm::mat4 FrameView::ProjectionMatrix() const {
    // 540x960 gives 0.5625. A height of zero falls back to a square aspect instead of dividing by
    // zero.
    float aspect = viewportHeight > 0 ? float(viewportWidth) / float(viewportHeight) : 1.0f;
    return glm::perspective(glm::radians(fieldOfViewDegrees), aspect, nearPlane, farPlane);
}

// Reports the first problem found and leaves `why` untouched on success. Empty optional arrays
// pass, and so does a wholly empty mesh. Four positions with six indices are accepted; four
// positions without indices are refused, since they are then read as triangles and 4 % 3 is 1.
bool ValidateMeshData(const MeshData& d, std::string& why) {
    const size_t n = d.positions.size();
    if (!d.normals.empty() && d.normals.size() != n) why = "normals count differs from positions count";
    else if (!d.colours.empty() && d.colours.size() != n) why = "colours count differs from positions count";
    else if (!d.uvs.empty() && d.uvs.size() != n) why = "uvs count differs from positions count";
    else if ((d.indices.empty() ? n : d.indices.size()) % 3 != 0) why = "vertex or index count is not a multiple of 3";
    else {
        for (uint32_t i : d.indices)
            if (i >= n) {
                why = "index " + std::to_string(i) + " is out of range (" + std::to_string(n) + " vertices)";
                return false;
            }
        return true;
    }
    return false;
}

MeshHandle Renderer::CreateMesh(const MeshData& data) {
    std::string why;
    if (!ValidateMeshData(data, why)) {
        Log::Error("renderer: mesh refused: " + why);
        return {};
    }
    MeshHandle h = meshes_.Insert(Describe(data));
    // Uploads are filed under the pool slot, so the insert has to come first to provide the index.
    UploadMesh(h.index, data);
    return h;
}

// Replaces the contents under the same handle, so draws naming it need no new one. Refused data
// leaves the old mesh in place; a stale handle returns false without logging.
bool Renderer::UpdateMesh(MeshHandle mesh, const MeshData& data) {
    MeshInfo* info = meshes_.Get(mesh);
    if (!info) return false;
    std::string why;
    if (!ValidateMeshData(data, why)) {
        Log::Error("renderer: mesh update refused: " + why);
        return false;
    }
    *info = Describe(data);
    UploadMesh(mesh.index, data);
    NoteResourcesChanged();  // bounds and triangles of the draws naming it
    return true;
}

void Renderer::DestroyMesh(MeshHandle mesh) {
    // Remove fails on an empty or stale handle, so destroying a mesh twice releases its slot once.
    if (!meshes_.Remove(mesh)) return;
    ReleaseMesh(mesh.index);
    NoteResourcesChanged();
}

// RenderSystem compares this stamp with the last one it saw and refreshes its mesh renderers when
// they differ; the queue is told separately for the draws it retains.
void Renderer::NoteResourcesChanged() {
    ++resourceStamp_;
    queue_.NoteResourcesChanged();
}

// Accepts sides from 1 to 8192 pixels. The length of `rgba` cannot be checked here, so the caller
// must supply width * height * 4 bytes.
TextureHandle Renderer::CreateTexture(int width, int height, const uint8_t* rgba, bool repeat, bool linear) {
    if (width <= 0 || height <= 0 || width > kMaxTextureSize || height > kMaxTextureSize || !rgba) {
        Log::Error("renderer: texture refused: size " + std::to_string(width) + "x" + std::to_string(height) +
                   (rgba ? "" : " without pixels"));
        return {};
    }
    TextureHandle h = textures_.Insert({width, height});
    UploadTexture(h.index, width, height, rgba, repeat, linear);
    return h;
}

TextureHandle Renderer::CreateTexture(const Image& image, bool repeat, bool linear) {
    // A 2x2 image needs exactly 16 bytes. The multiplication is done in size_t because large sides
    // would overflow int. A 0x0 image without bytes would match its size, hence the separate test
    // for empty.
    if (image.rgba.size() != size_t(image.width) * size_t(image.height) * 4 || image.rgba.empty()) {
        Log::Error("renderer: texture refused: image pixel count does not match its size");
        return {};
    }
    return CreateTexture(image.width, image.height, image.rgba.data(), repeat, linear);
}

TextureHandle Renderer::LoadTexture(const std::string& path, bool repeat, bool linear) {
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb convert to RGBA whatever the file holds; `channels` receives the
    // file's own count and is not used.
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        Log::Warning("renderer: cannot load texture " + path + ": " + stbi_failure_reason());
        return {};
    }
    TextureHandle t = CreateTexture(w, h, pixels, repeat, linear);
    // The pixels are freed as soon as CreateTexture returns, so UploadTexture must not hold on to
    // the pointer.
    stbi_image_free(pixels);
    return t;
}

void Renderer::DestroyTexture(TextureHandle texture) {
    if (textures_.Remove(texture)) ReleaseTexture(texture.index);
}

MaterialHandle Renderer::CreateMaterial(const MaterialDesc& desc) { return materials_.Insert(desc); }

// Returns a reference into the pool, which creating another material may move. The queue is told
// before the caller writes, so fetch the reference anew for each edit rather than keeping it.
MaterialDesc& Renderer::EditMaterial(MaterialHandle material) {
    MaterialDesc* m = materials_.Get(material);
    if (!m) throw std::invalid_argument("renderer: EditMaterial on an empty or destroyed material");
    queue_.NoteMaterialEdited(material);
    return *m;
}

MaterialHandle Renderer::CloneMaterial(MaterialHandle material) {
    const MaterialDesc* m = materials_.Get(material);
    if (!m) return {};
    MaterialDesc copy = *m;  // Insert may grow the pool and move *m
    return materials_.Insert(copy);
}

void Renderer::DestroyMaterial(MaterialHandle material) {
    if (materials_.Remove(material)) NoteResourcesChanged();
}

// Tries to load the font once. After a failure, later calls return the same atlas without reading
// the file again. Code here that uses font_ directly calls this first.
const FontAtlas& Renderer::Font() {
    if (!fontTried_) {
        fontTried_ = true;
        font_.Load(FontAtlas::kDefaultFontPath);
    }
    return font_;
}

DrawHandle Renderer::CreateDraw(MeshHandle mesh, MaterialHandle material, const glm::mat4& world,
                                const DrawFlags& flags, uint32_t order) {
    return queue_.AddDraw({mesh, material, world, flags}, order);
}

void Renderer::SetDraw(DrawHandle draw, MeshHandle mesh, MaterialHandle material, const glm::mat4& world,
                       const DrawFlags& flags, uint32_t order) {
    queue_.SetDraw(draw, {mesh, material, world, flags}, order);
}

void Renderer::DestroyDraw(DrawHandle draw) { queue_.RemoveDraw(draw); }

void Renderer::BeginFrame(const FrameView& view) { queue_.Begin(view); }

void Renderer::DrawMesh(MeshHandle mesh, MaterialHandle material, const glm::mat4& world, const DrawFlags& flags) {
    queue_.draws.push_back({mesh, material, world, flags});
}

void Renderer::DrawParticles(std::span<const ParticleInstance> particles, TextureHandle texture) {
    if (particles.empty()) return;
    // The range is recorded before the particles are appended, because its start is the old size:
    // with 100 queued, adding 20 records {100, 20}.
    queue_.particleRanges.push_back({uint32_t(queue_.particles.size()), uint32_t(particles.size()), texture});
    // A range insert grows the vector to exactly what it needs, so a frame with a few more
    // particles than the last would allocate again; grow by doubling instead.
    std::vector<ParticleInstance>& all = queue_.particles;
    // With 100 of 100 in use, 20 more reserve 200 rather than 120.
    if (all.size() + particles.size() > all.capacity()) all.reserve(std::max(all.capacity() * 2, all.size() + particles.size()));
    all.insert(all.end(), particles.begin(), particles.end());
}

void Renderer::DrawWorldText(std::string_view text, const glm::vec3& position, float size, const glm::vec4& colour) {
    // The quaternion takes w first, so this is no rotation; the `true` marks the text as a
    // billboard.
    QueueWorldText(text, position, glm::quat(1, 0, 0, 0), true, size, colour);
}

void Renderer::DrawWorldText(std::string_view text, const glm::vec3& position, const glm::quat& rotation, float size,
                             const glm::vec4& colour) {
    QueueWorldText(text, position, rotation, false, size, colour);
}

// Glyphs of all world texts share one vector, and each text stores where its run starts and how
// long it is. Layout appends, so the count is the growth in size; text that yields no glyphs
// queues nothing.
void Renderer::QueueWorldText(std::string_view text, const glm::vec3& position, const glm::quat& rotation,
                              bool billboard, float size, const glm::vec4& colour) {
    Font();
    uint32_t first = uint32_t(queue_.worldGlyphs.size());
    font_.Layout(text, size, UiRect{}, TextAlign::Center, queue_.worldGlyphs);
    uint32_t count = uint32_t(queue_.worldGlyphs.size()) - first;
    if (count == 0) return;
    // worldItems keeps texts (false) and sprites (true) in one submission order, each pointing
    // into its own vector. The index is taken before the push below; swapping the two lines would
    // make it one too high.
    queue_.worldItems.push_back({false, uint32_t(queue_.worldTexts.size())});
    queue_.worldTexts.push_back({first, count, position, rotation, billboard, colour});
}

// Lays text out just as QueueWorldText does, so a caller can keep the glyphs and submit them
// through DrawWorldGlyphs without a new layout each frame. `out` is appended to, not cleared.
void Renderer::LayoutWorldText(std::string_view text, float size, std::vector<GlyphQuad>& out) {
    Font();
    font_.Layout(text, size, UiRect{}, TextAlign::Center, out);
}

void Renderer::DrawWorldGlyphs(std::span<const GlyphQuad> glyphs, const glm::vec3& position, const glm::quat& rotation,
                               bool billboard, const glm::vec4& colour) {
    if (glyphs.empty()) return;
    std::vector<GlyphQuad>& all = queue_.worldGlyphs;
    const uint32_t first = uint32_t(all.size());
    // Grown by doubling, as a range insert would grow it to the exact size every time.
    if (all.size() + glyphs.size() > all.capacity()) all.reserve(std::max(all.capacity() * 2, all.size() + glyphs.size()));
    all.insert(all.end(), glyphs.begin(), glyphs.end());
    queue_.worldItems.push_back({false, uint32_t(queue_.worldTexts.size())});
    queue_.worldTexts.push_back({first, uint32_t(glyphs.size()), position, rotation, billboard, colour});
}

void Renderer::DrawWorldSprite(TextureHandle texture, const glm::vec4& uv, const glm::mat4& world,
                               const glm::vec2& size, const glm::vec4& colour, const UiFill& fill) {
    // A fill of zero or less shows nothing and is dropped; with FillMode::None the amount is
    // ignored.
    if (fill.mode != FillMode::None && fill.amount <= 0.0f) return;
    queue_.worldItems.push_back({true, uint32_t(queue_.worldSprites.size())});
    queue_.worldSprites.push_back({world, size, uv, colour, texture, fill});
}

void Renderer::DrawUiRect(const UiRect& rect, const glm::vec4& colour, TextureHandle sprite, const glm::vec4& uv,
                          const UiFill& fill) {
    if (fill.mode != FillMode::None && fill.amount <= 0.0f) return;
    queue_.frameUi.push_back({rect, uv, colour, sprite, fill, false});
}

void Renderer::DrawUiText(std::string_view text, const UiRect& rect, float sizePx, const glm::vec4& colour,
                          TextAlign align) {
    LayoutUiText(text, rect, sizePx, colour, align, queue_.frameUi);
}

// Appends one quad per glyph to `out`, turning corners into origin and size: x0 = 10 and x1 = 18
// give x 10, width 8. The scratch vector is cleared first because Layout appends, and it is kept
// as a member to reuse its memory.
void Renderer::LayoutUiText(std::string_view text, const UiRect& rect, float sizePx, const glm::vec4& colour,
                            TextAlign align, std::vector<FrameQueue::UiQuad>& out) {
    glyphScratch_.clear();
    Font();
    font_.Layout(text, sizePx, rect, align, glyphScratch_);
    for (const GlyphQuad& g : glyphScratch_)
        out.push_back({UiRect{g.x0, g.y0, g.x1 - g.x0, g.y1 - g.y0}, glm::vec4(g.u0, g.v0, g.u1, g.v1), colour,
                       TextureHandle{}, UiFill{}, true});
}

// These quads go to the queue's kept UI, apart from the frameUi list that DrawUiRect and
// DrawUiText fill.
void Renderer::SetUiQuads(std::span<const FrameQueue::UiQuad> quads) { queue_.SetKeptUi(quads); }

glm::vec2 Renderer::MeasureText(std::string_view text, float sizePx) { return Font().Measure(text, sizePx); }

void Renderer::EndFrame() {
    // The queue must be finished before Render reads it. The stats are zeroed in between, so they
    // count this frame alone.
    queue_.Finish(meshes_, materials_);
    stats_ = {};
    Render(queue_, stats_);
}

bool Renderer::SaveScreenshotPng(const std::string& path) {
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    if (!ReadPixels(pixels, w, h)) {
        Log::Warning("renderer: no pixels to save to " + path);
        return false;
    }
    // The last argument is the row stride in bytes: 540 pixels take 2160. ReadPixels must
    // therefore deliver tightly packed RGBA rows, top row first, as the PNG writer expects.
    if (!stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4)) {
        Log::Warning("renderer: cannot write screenshot " + path);
        return false;
    }
    return true;
}

}  // namespace sw
