#include "engine/render/NullRenderer.h"

namespace sw {

bool NullRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    rgba.clear();
    width = height = 0;
    return false;
}

void NullRenderer::Render(const FrameQueue& q, RenderStats& stats) {
    submitted_ = {int(q.draws.size()), int(q.particles.size()), int(q.worldTexts.size()), int(q.ui.size())};
    ++frames_;
    // The same calls the GL renderer would make for this queue.
    int calls = int(q.batches.size() + q.outlineBatches.size() + q.particleRanges.size());
    if (!q.shadows.empty()) ++calls;
    if (!q.worldTexts.empty()) ++calls;
    for (size_t i = 0; i < q.ui.size(); ++i)
        if (i == 0 || q.ui[i].texture != q.ui[i - 1].texture || q.ui[i].text != q.ui[i - 1].text) ++calls;
    stats.draw_calls = calls;
    stats.triangles = q.triangles + int(q.shadows.size() + q.particles.size() + q.ui.size()) * 2;
    for (const auto& t : q.worldTexts) stats.triangles += int(t.glyphCount) * 2;
}

}  // namespace sw
