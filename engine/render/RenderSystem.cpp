#include "engine/render/RenderSystem.h"

namespace sw {

void RenderSystem::Render(World& world) {
    FrameView view;
    view.viewportWidth = viewportWidth_;
    view.viewportHeight = viewportHeight_;
    renderer_.BeginFrame(view);
    for (RenderPass* p : passes_) p->Submit(world, renderer_);
    renderer_.EndFrame();
}

}  // namespace sw
