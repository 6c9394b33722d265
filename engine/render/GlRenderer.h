#pragma once
// The OpenGL ES 3.0 renderer: flat-shaded lit meshes drawn instanced, blob shadows,
// outlines, particles, world and screen text, and the UI, in one pass per frame
// (made of one function per kind of thing drawn).
// Needs a current ES 3.0 context for its whole life (create it after the window's
// context, destroy it before).
#include <memory>

#include "engine/render/Renderer.h"

namespace sw {

class GlRenderer final : public Renderer {
public:
    // Null (and an error logged) when there is no usable context or a shader fails.
    static std::unique_ptr<GlRenderer> Create();
    ~GlRenderer() override;

    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) override;

private:
    GlRenderer();
    bool Init();
    void UploadMesh(uint32_t slot, const MeshData& data) override;
    void ReleaseMesh(uint32_t slot) override;
    void UploadTexture(uint32_t slot, int width, int height, const uint8_t* rgba, bool repeat, bool linear) override;
    void ReleaseTexture(uint32_t slot) override;
    void Render(const FrameQueue& queue, RenderStats& stats) override;

    // The frame's passes, in the order Render runs them.
    struct Frame;  // what the passes of one frame share
    void BeginPasses(const FrameQueue& queue);
    void UploadStreams(const FrameQueue& queue);
    bool ShadowsDrawnChanged(const CulledStream<FrameQueue::Shadow>& shown);
    void DrawMeshes(const FrameQueue& queue, const Frame& frame, bool transparent);
    void DrawOutlines(const FrameQueue& queue, const Frame& frame);
    void DrawShadows(const FrameQueue& queue, const Frame& frame);
    void DrawParticles(const FrameQueue& queue, const Frame& frame);
    void DrawWorldItems(const FrameQueue& queue, const Frame& frame);
    void DrawScreenUi(const FrameQueue& queue, const Frame& frame);
    void UploadFontIfChanged();
    void UseUi(int kind, const glm::mat4& matrix, bool* matrixSet);
    void DrawQuads(const Frame& frame, size_t first, size_t count, unsigned texture);

    struct Gl;  // every GL object and the per-frame staging, kept out of this header
    std::unique_ptr<Gl> gl_;
};

}  // namespace sw
