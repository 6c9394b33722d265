#pragma once
// Draws the world each frame: the 3D pass (the first enabled camera and light, every
// enabled mesh renderer, particle system and world text) and then every registered pass
// (the UI) in order, between the renderer's BeginFrame and EndFrame. Components list
// themselves here while enabled, so a frame never searches the scene. Mesh renderers keep
// retained draws: a frame visits only those that moved or noted a change, and only the
// particle systems that are playing or still showing particles. It also uploads
// render assets to the renderer, once each, and shares materials by value so identical
// looks batch into one instanced draw.
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/RenderList.h"
#include "engine/render/Renderer.h"

namespace sw {

class Camera;
class Light;
class MeshRenderer;
class Outline;
class ParticleSystem;
class WorldText;
class ModelAsset;
class TextureAsset;
class MaterialAsset;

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
    // Size in pixels of what is drawn to (the window's drawable, or the report's default).
    void SetViewport(int width, int height) {
        viewportWidth_ = width;
        viewportHeight_ = height;
    }
    int viewportWidth() const { return viewportWidth_; }
    int viewportHeight() const { return viewportHeight_; }
    // Where texture files are read from; by default the world's content folder.
    void SetContentRoot(std::filesystem::path root) { contentRoot_ = std::move(root); }

    Phase phase() const override { return Phase::Render; }
    void Render(World& world) override;
    // The world's list of moves for rendering, taken on first use; mesh renderers watch
    // their Transforms with it.
    MoveList Moves(World& world) {
        if (!moves_) moves_ = world.SubscribeMoves();
        return *moves_;
    }

    // ---- components while enabled ----
    RenderList<Camera> cameras{true};
    RenderList<Light> lights{true};
    RenderList<MeshRenderer> meshRenderers;
    RenderList<Outline> outlines;
    RenderList<ParticleSystem> particleSystems;  // enabled, in the order they are drawn
    RenderList<WorldText> worldTexts;
    Camera* mainCamera() const;
    Light* mainLight() const;
    // A mesh renderer's draw is out of date: it is refreshed in this frame's render.
    void NoteChanged(MeshRenderer& renderer);
    // An enabled mesh renderer's Transform, watched for moves, leads back to it.
    void Attach(MeshRenderer& renderer);
    void Detach(MeshRenderer& renderer);
    // Mesh renderers refreshed in the last frame (changed, enabled or moved).
    size_t RefreshedLastFrame() const { return refreshed_; }
    // An enabled particle system started playing: it is simulated and drawn each frame
    // until it stops and its last particle dies.
    void NoteLive(ParticleSystem& system);
    // Particle systems simulated in the last frame.
    size_t ParticleSystemsVisited() const { return live_.size(); }

    // ---- assets on the renderer, made on first use ----
    MeshHandle Mesh(const ModelAsset& model);
    // Empty when the image cannot be made (a warning was logged). Textures and UI sprites
    // share this one cache.
    TextureHandle Texture(const TextureAsset& texture, World& world);
    struct LoadedTexture {
        TextureHandle texture;
        glm::ivec2 size{0};
        bool failed = false;
    };
    // The texture with its size in pixels.
    const LoadedTexture& TextureEntry(const TextureAsset& texture, World& world);
    // The one material of this look; renderers with equal looks share it, so identical
    // meshes batch.
    MaterialHandle SharedMaterial(const MaterialDesc& look);
    // The renderer's copy of a material asset, refreshed from the asset every frame.
    MaterialHandle Material(MaterialAsset& asset, World& world);

    // The camera's view of this frame (the default view when there is no camera).
    FrameView CurrentView() const;

private:
    static uint64_t Key(ObjectId id) { return (uint64_t(id.index) << 32) | id.generation; }
    void SyncMaterialAssets(World& world);

    void RefreshMeshRenderers(World& world);
    void SimulateParticles(float dt);

    Renderer& renderer_;
    std::vector<RenderPass*> passes_;
    std::vector<Ref<MeshRenderer>> changed_, changing_;
    std::vector<Ref<ParticleSystem>> live_;  // playing or showing particles; may hold ones gone or done
    std::vector<ObjectId> moved_;
    std::optional<MoveList> moves_;  // the world's list of moves for rendering, taken on first use
    // By Transform slot: the enabled renderers on it, chained through the renderers, so a
    // moved Transform finds them without searching its components.
    struct OnTransform {
        Ref<MeshRenderer> first;
        uint32_t count = 0;
    };
    std::vector<OnTransform> onTransform_;
    uint64_t resourceStamp_ = 0;
    size_t refreshed_ = 0;
    int viewportWidth_ = 1080, viewportHeight_ = 1920;
    std::filesystem::path contentRoot_;

    std::unordered_map<uint64_t, MeshHandle> meshes_;
    std::unordered_map<uint64_t, LoadedTexture> textures_;
    struct SharedLook {
        MaterialDesc look;
        MaterialHandle handle;
    };
    std::vector<SharedLook> looks_;
    struct AssetMaterial {
        Ref<MaterialAsset> asset;
        MaterialHandle handle;
    };
    std::vector<AssetMaterial> assetMaterials_;
};

}  // namespace sw
