#pragma once
// Renderer with no GPU, for the headless shell and tests: keeps every resource's
// bookkeeping, batches frames exactly as the GL renderer does and counts what was submitted.
#include "engine/render/Renderer.h"

namespace sw {

struct SubmissionCounts {
    int meshes = 0;  // retained and for the frame
    int particles = 0;
    int worldTexts = 0;
    int uiQuads = 0;  // rects and glyphs
    int worldSprites = 0;
};

class NullRenderer final : public Renderer {
public:
    NullRenderer() = default;
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) override;
    // What the last finished frame submitted.
    const SubmissionCounts& Submitted() const { return submitted_; }
    // The last finished frame's batches, instances, shadows and outlines (null before one).
    const FrameQueue* LastQueue() const { return last_; }

private:
    void UploadMesh(uint32_t, const MeshData&) override {}
    void ReleaseMesh(uint32_t) override {}
    void UploadTexture(uint32_t, int, int, const uint8_t*, bool, bool) override {}
    void ReleaseTexture(uint32_t) override {}
    void Render(const FrameQueue& queue, RenderStats& stats) override;

    SubmissionCounts submitted_;
    int uiCalls_ = 0;  // of the screen-space quads, worked out again only when they change
    const FrameQueue* last_ = nullptr;
};

}  // namespace sw
