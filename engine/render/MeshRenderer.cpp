/*
 * Keeps one retained draw in step with a component's mesh, material, transform and outline.
 * Changes call NoteChanged, which queues the renderer once with the RenderSystem; Refresh then
 * resolves the handles and creates, updates or drops the draw. An instance material, once made, is
 * drawn in place of the shared one. Enabling lists the renderer and watches its transform,
 * disabling drops the draw and the listing, and destruction also frees the instance.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Outline.h"
#include "engine/render/RenderSystem.h"

namespace sw {

SW_DEFINE_TYPE(MeshRenderer)

RenderSystem* MeshRenderer::system() const { return system_.Get(world()); }

MaterialHandle MeshRenderer::sharedMaterial() {
    RenderSystem* rs = system();
    if (!rs) return {};
    // The cached handle is kept while the asset reference is the same and the handle valid.
    // Writing the plain colour or texture fields alone does not rebuild it.
    if (!shared_.IsEmpty() && sharedFrom_ == sharedMaterialAsset && rs->renderer().IsValid(shared_)) return shared_;
    sharedFrom_ = sharedMaterialAsset;
    NoteChanged();  // drawn with another material from now on
    if (MaterialAsset* asset = sharedMaterialAsset.Get()) {
        shared_ = rs->Material(*asset, world());
    } else {
        MaterialDesc look;
        look.colour = color;
        if (TextureAsset* t = texture.Get()) look.texture = rs->Texture(*t, world());
        look.textureOffset = textureOffset;
        look.textureScale = textureScale;
        shared_ = rs->SharedMaterial(look);
    }
    return shared_;
}

MaterialHandle MeshRenderer::material() {
    RenderSystem* rs = system();
    if (!rs) return {};
    if (!instance_.IsEmpty() && rs->renderer().IsValid(instance_)) return instance_;
    // The instance outlives disabling and is freed in OnDestroy. If its handle goes invalid, the
    // next call clones the shared material afresh.
    instance_ = rs->renderer().CloneMaterial(sharedMaterial());
    NoteChanged();
    return instance_;
}

const MaterialDesc* MeshRenderer::activeMaterial() {
    RenderSystem* rs = system();
    if (!rs) return nullptr;
    return rs->renderer().FindMaterial(instance_.IsEmpty() ? sharedMaterial() : instance_);
}

// The first edit makes the instance, which takes this renderer out of the shared look. Null
// without a system or material, in which case the setters change only their fields.
MaterialDesc* MeshRenderer::EditInstance() {
    RenderSystem* rs = system();
    MaterialHandle m = rs ? material() : MaterialHandle{};
    return m.IsEmpty() ? nullptr : &rs->renderer().EditMaterial(m);
}

void MeshRenderer::SetColor(const glm::vec4& c) {
    color = c;
    if (MaterialDesc* m = EditInstance()) m->colour = c;
}

void MeshRenderer::SetTexture(Ref<TextureAsset> t) {
    texture = t;
    // system() needs no check here: EditInstance has already returned null if there is none.
    if (MaterialDesc* m = EditInstance()) m->texture = t ? system()->Texture(*t, world()) : TextureHandle{};
}

void MeshRenderer::SetTextureOffset(const glm::vec2& offset) {
    textureOffset = offset;
    if (MaterialDesc* m = EditInstance()) m->textureOffset = offset;
}

glm::vec2 MeshRenderer::GetTextureOffset() {
    const MaterialDesc* m = activeMaterial();
    return m ? m->textureOffset : textureOffset;
}

void MeshRenderer::SetOutline(Outline* outline) {
    outline_ = outline;
    NoteChanged();
}

const Outline* MeshRenderer::outline() const { return outline_.Get(); }

void MeshRenderer::NoteChanged() {
    // Nothing is lost while disabled, since OnEnable ends with a call to this.
    if (pending_ || renderSlot_ == UINT32_MAX) return;  // already waiting, or not drawn at all
    if (RenderSystem* rs = system()) {
        pending_ = true;
        rs->NoteChanged(*this);
    }
}

void MeshRenderer::OnEnable() {
    if (!outline_) outline_ = gameObject().GetComponentInParent<Outline>();
    RenderSystem* rs = system();
    if (!rs) return;
    // Listing comes before NoteChanged, which ignores a renderer without a slot.
    rs->meshRenderers.Add(*this);
    rs->Attach(*this);
    transform().WatchMoves(rs->Moves(world()));
    if (instanceMaterial) material();
    NoteChanged();
}

void MeshRenderer::OnDisable() {
    RenderSystem* rs = system();
    if (!rs) return;
    rs->renderer().DestroyDraw(draw_);
    draw_ = {};
    // Saved before Remove, because the slot is needed afterwards to find the renderer moved into
    // it.
    const uint32_t slot = renderSlot_;
    if (slot == UINT32_MAX) return;  // was never listed
    rs->meshRenderers.Remove(*this);
    rs->Detach(*this);
    // The renderer that took the freed slot is drawn in a new order.
    if (MeshRenderer* moved = rs->meshRenderers.At(slot)) moved->NoteChanged();
}

void MeshRenderer::OnDestroy() {
    RenderSystem* rs = system();
    if (rs) rs->renderer().DestroyDraw(draw_);
    draw_ = {};
    // The draw using this material is destroyed first.
    if (rs && !instance_.IsEmpty()) rs->renderer().DestroyMaterial(instance_);
    instance_ = {};
}

void MeshRenderer::Refresh(RenderSystem& rs, Renderer& r) {
    pending_ = true;  // what this looks up may note a change: it is being taken in now
    // Disabled while waiting in the queue: the flag is cleared so that a later enable can queue it
    // again.
    if (renderSlot_ == UINT32_MAX) {
        pending_ = false;
        return;
    }
    // Looked up again when the model differs or the mesh handle has gone invalid, as when the
    // resource is replaced.
    if (!(meshFrom_ == Model) || !r.IsValid(mesh_)) {
        meshFrom_ = Model;
        mesh_ = Model ? rs.Mesh(*Model) : MeshHandle{};
    }
    // Without a mesh nothing is drawn until another change, such as SetMesh, queues a refresh.
    if (mesh_.IsEmpty()) {
        r.DestroyDraw(draw_);
        draw_ = {};
        pending_ = false;
        return;
    }
    const MaterialHandle m = instance_.IsEmpty() ? sharedMaterial() : instance_;
    DrawFlags flags;
    flags.castShadow = castShadows;
    if (Outline* o = outline_.Get(); o && o->isActiveAndEnabled()) {
        flags.outline.enabled = true;
        flags.outline.colour = o->OutlineColor;
        flags.outline.width = o->OutlineWidth;
    }
    const glm::mat4& world = transform().localToWorldMatrix();
    if (r.IsValid(draw_))
        r.SetDraw(draw_, mesh_, m, world, flags, renderSlot_);
    else
        draw_ = r.CreateDraw(mesh_, m, world, flags, renderSlot_);
    pending_ = false;
}

}  // namespace sw
