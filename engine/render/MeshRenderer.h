#pragma once
// Draws a model with a material at its transform. The material is shared with every
// renderer of the same look (so identical meshes batch into one instanced draw) until
// material() or a setter asks for an instance of this renderer's own.
//
// While enabled it keeps one retained draw on the renderer and touches it only when
// something drawn changes: its transform moving (the world's moved list), a setter, its
// outline, or a resource being replaced. So a renderer at rest costs nothing per frame.
// Fields set in code take effect at the next frame's render after enabling; later
// changes go through the setters.
#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/World.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderTypes.h"

namespace sw {

class Outline;
class Renderer;
class RenderSystem;

class MeshRenderer : public Behaviour {
    SW_TYPE(MeshRenderer)
public:
    Ref<ModelAsset> Model;
    // The shared look: a material asset, or else the fields below.
    Ref<MaterialAsset> sharedMaterialAsset;
    glm::vec4 color{1.0f};
    Ref<TextureAsset> texture;
    glm::vec2 textureOffset{0.0f};
    glm::vec2 textureScale{1.0f};
    bool castShadows = true;
    bool instanceMaterial = false;  // take an instance at once, as if material() had been called

    // The material shared by every renderer of this look. Editing it changes them all.
    MaterialHandle sharedMaterial();
    // This renderer's own material, made from the shared one on the first call.
    MaterialHandle material();
    bool hasMaterialInstance() const { return !instance_.IsEmpty(); }
    // The material drawn with: the instance if there is one, else the shared one.
    const MaterialDesc* activeMaterial();

    // Swaps the mesh (a character's look per level).
    void SetMesh(Ref<ModelAsset> model) {
        Model = model;
        NoteChanged();
    }
    void SetCastShadows(bool on) {
        castShadows = on;
        NoteChanged();
    }
    // These edit this renderer's instance (made if needed) and the fields clones copy.
    void SetColor(const glm::vec4& c);
    void SetTexture(Ref<TextureAsset> t);
    void SetTextureOffset(const glm::vec2& offset);
    glm::vec2 GetTextureOffset();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Something drawn changed: the draw is brought up to date in this frame's render.
    void NoteChanged();
    // Called by the render system: makes, updates or drops the retained draw.
    void Refresh(RenderSystem& system, Renderer& renderer);
    DrawHandle drawHandle() const { return draw_; }
    // Its place among the enabled renderers (UINT32_MAX while disabled): the draw's order.
    uint32_t drawOrder() const { return renderSlot_; }
    // Called by an Outline on this object or a parent.
    void SetOutline(Outline* outline);
    const Outline* outline() const;

    static void Describe(Schema<MeshRenderer>& s) {
        s.Field("Model", &MeshRenderer::Model)
            .Field("material", &MeshRenderer::sharedMaterialAsset)
            .Field("color", &MeshRenderer::color)
            .Field("texture", &MeshRenderer::texture)
            .Field("textureOffset", &MeshRenderer::textureOffset)
            .Field("textureScale", &MeshRenderer::textureScale)
            .Field("castShadows", &MeshRenderer::castShadows)
            .Field("instanceMaterial", &MeshRenderer::instanceMaterial);
    }

private:
    template <class>
    friend class RenderList;
    RenderSystem* system() const;
    MaterialDesc* EditInstance();

    MeshHandle mesh_;
    Ref<ModelAsset> meshFrom_;  // the model mesh_ was made from
    MaterialHandle shared_, instance_;
    Ref<MaterialAsset> sharedFrom_;  // the asset shared_ was taken from
    Ref<Outline> outline_;
    ServiceRef<RenderSystem> system_;
    uint32_t renderSlot_ = UINT32_MAX;  // in the system's list while enabled; the draw's order
    friend class RenderSystem;
    Ref<MeshRenderer> nextOnTransform_;  // the next enabled renderer on the same Transform
    DrawHandle draw_;
    bool pending_ = false;              // waiting in the system's list of renderers to refresh
};

}  // namespace sw
