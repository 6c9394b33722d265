#pragma once
// Draws the world each frame: the 3D pass (cameras, lights, models, particles, world
// text) and then every registered pass (the UI) in order, between the renderer's
// BeginFrame and EndFrame.
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Renderer.h"

namespace sw {

class RenderPass {
public:
    virtual ~RenderPass() = default;
    // Submits draws after the 3D scene (screen-space UI, overlays).
    virtual void Submit(World& world, Renderer& renderer) = 0;
};

class RenderSystem : public WorldSystem {
public:
    explicit RenderSystem(Renderer& renderer) : renderer_(renderer) {}
    Renderer& renderer() { return renderer_; }
    void AddPass(RenderPass* pass) { passes_.push_back(pass); }
    void RemovePass(RenderPass* pass) { std::erase(passes_, pass); }
    // Size in pixels of what is drawn to (the window's drawable, or the report's default).
    void SetViewport(int width, int height) {
        viewportWidth_ = width;
        viewportHeight_ = height;
    }
    int viewportWidth() const { return viewportWidth_; }
    int viewportHeight() const { return viewportHeight_; }

    void Render(World& world) override;

private:
    Renderer& renderer_;
    std::vector<RenderPass*> passes_;
    int viewportWidth_ = 1080, viewportHeight_ = 1920;
};

}  // namespace sw
