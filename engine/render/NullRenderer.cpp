#include "engine/render/NullRenderer.h"

namespace sw {

bool NullRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    rgba.clear();
    width = height = 0;
    return false;
}

void NullRenderer::Render(const FrameQueue& q, RenderStats& stats) {
    submitted_ = {int(q.draws.size() + q.RetainedCount()), int(q.particles.size()), int(q.worldTexts.size()), int(q.ui.size()),
                  int(q.worldSprites.size())};
    last_ = &q;
    // The same calls the GL renderer would make for this queue.
    int calls = int(q.DrawnInstances().drawn.size() + q.DrawnOutlines().drawn.size() + q.particleRanges.size());
    if (!q.DrawnShadows().drawn.empty()) ++calls;
    // World texts and sprites: one call per run of items that sample the same texture.
    bool haveKey = false;
    uint64_t lastKey = 0;
    for (const FrameQueue::WorldItem& item : q.worldItems) {
        uint64_t key = ~uint64_t(0);  // the font atlas
        if (item.sprite) {
            TextureHandle t = q.worldSprites[item.index].texture;
            key = textures_.Get(t) ? (uint64_t(t.index) << 32 | t.generation) : 0;  // 0: plain white
        }
        if (!haveKey || key != lastKey) ++calls;
        haveKey = true;
        lastKey = key;
    }
    if (q.uiChanged) {
        uiCalls_ = 0;
        for (size_t i = 0; i < q.ui.size(); ++i)
            if (i == 0 || q.ui[i].texture != q.ui[i - 1].texture || q.ui[i].text != q.ui[i - 1].text) ++uiCalls_;
    }
    calls += uiCalls_;
    stats.draw_calls = calls;
    stats.triangles = q.drawnTriangles + int(q.DrawnShadows().Shown() + q.particles.size() + q.ui.size()) * 2;
    for (const auto& t : q.worldTexts) stats.triangles += int(t.glyphCount) * 2;
    stats.triangles += int(q.worldSprites.size()) * 2;
}

}  // namespace sw
