/*
 * Drives a frame: it opens the frame with the current view, updates shared materials, refreshes
 * mesh renderers, steps and submits particles, then submits texts and passes before closing it.
 * Mesh renderers are refreshed only when they noted a change or their transform moved, and
 * particle systems are walked only while live. The rest turns assets into renderer handles, made
 * on first use and made again if the renderer no longer accepts them.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/content/Content.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/WorldText.h"

namespace sw {

Camera* RenderSystem::mainCamera() const { return cameras.First(); }
Light* RenderSystem::mainLight() const { return lights.First(); }

// With no camera or light enabled, the view keeps its default values for that part.
FrameView RenderSystem::CurrentView() const {
    FrameView view;
    view.viewportWidth = viewportWidth_;
    view.viewportHeight = viewportHeight_;
    if (Camera* c = mainCamera()) c->Fill(view);
    if (Light* l = mainLight()) l->Fill(view);
    return view;
}

// Only queues the renderer; the work waits for RefreshMeshRenderers, which can then sort the whole
// batch.
void RenderSystem::NoteChanged(MeshRenderer& renderer) { changed_.emplace_back(&renderer); }

// Renderers on one transform form a linked chain through nextOnTransform_, found by the
// transform's id index, so a move reaches them without a search.
void RenderSystem::Attach(MeshRenderer& renderer) {
    const uint32_t slot = renderer.transform().Id().index;
    // At least doubles, so rising indices seldom reallocate: index 8 in a table of 8 gives 16
    // entries, while index 100 gives 101.
    if (slot >= onTransform_.size()) onTransform_.resize(std::max<size_t>(slot + 1, onTransform_.size() * 2));
    OnTransform& on = onTransform_[slot];
    for (MeshRenderer* m = on.first.Get(); m; m = m->nextOnTransform_.Get())
        if (m == &renderer) return;  // chained already
    renderer.nextOnTransform_ = on.first;
    on.first = &renderer;
    ++on.count;
}

void RenderSystem::Detach(MeshRenderer& renderer) {
    const uint32_t slot = renderer.transform().Id().index;
    if (slot >= onTransform_.size() || onTransform_[slot].count == 0) return;
    OnTransform& on = onTransform_[slot];
    if (on.first == &renderer) {
        on.first = renderer.nextOnTransform_;
    } else {
        MeshRenderer* before = on.first.Get();
        while (before && !(before->nextOnTransform_ == &renderer)) before = before->nextOnTransform_.Get();
        // Leaves before the count drops, so the count falls only for a renderer that was really
        // unlinked.
        if (!before) return;  // not chained here
        before->nextOnTransform_ = renderer.nextOnTransform_;
    }
    renderer.nextOnTransform_ = {};
    // With none left, its moves concern nothing here; enabling one watches again.
    if (--on.count == 0) renderer.transform().UnwatchMoves(Moves(renderer.world()));
}

void RenderSystem::RefreshMeshRenderers(World& world) {
    refreshed_ = 0;
    // A replaced mesh or material may be named by any draw: look them all up again.
    if (renderer_.resourceStamp() != resourceStamp_) {
        resourceStamp_ = renderer_.resourceStamp();
        meshRenderers.ForEach([&](MeshRenderer& m) { m.NoteChanged(); });
    }
    // An outline recoloured or widened while shown.
    outlines.ForEach([](Outline& o) { o.NoteIfChanged(); });
    // Refreshing may note more changes (a material looked up again); they wait for the
    // next frame rather than grow the list being walked.
    changing_.swap(changed_);
    // In list order, as every renderer was once looked at each frame: meshes and
    // materials made on first use get their slots, and so their batches' order, as before.
    std::sort(changing_.begin(), changing_.end(), [](const Ref<MeshRenderer>& a, const Ref<MeshRenderer>& b) {
        // Renderers destroyed since they were queued sort last, and the loop below skips them.
        const MeshRenderer* x = a.Get();
        const MeshRenderer* y = b.Get();
        return (x ? x->drawOrder() : UINT32_MAX) < (y ? y->drawOrder() : UINT32_MAX);
    });
    for (const Ref<MeshRenderer>& r : changing_)
        if (MeshRenderer* m = r.Get()) {
            m->Refresh(*this, renderer_);
            ++refreshed_;
        }
    // Must be empty before the next swap, which hands this vector back as the queue for new
    // changes.
    changing_.clear();
    // The second source of work: objects that moved without noting any change themselves.
    world.TakeMoved(Moves(world), moved_);
    for (ObjectId id : moved_) {
        auto* t = static_cast<Transform*>(Object::Resolve(id));
        if (!t) continue;
        t->localToWorldMatrix();  // rearms the watch even where nothing here draws
        const OnTransform* on = id.index < onTransform_.size() ? &onTransform_[id.index] : nullptr;
        if (!on || on->count == 0) continue;
        // The chain was found by index alone, so the transform itself is compared too. Renderers
        // without a draw handle have no draw to move and are passed over.
        for (MeshRenderer* m = on->first.Get(); m; m = m->nextOnTransform_.Get())
            if (m->drawHandle() && &m->transform() == t) {
                m->Refresh(*this, renderer_);
                ++refreshed_;
            }
    }
}

void RenderSystem::NoteLive(ParticleSystem& system) {
    // The flag keeps a system from being listed, and so simulated, twice in a frame. A disabled
    // one has no slot to sort by and is turned away; OnEnable offers it again if it is alive.
    if (system.liveListed_ || system.renderSlot_ == UINT32_MAX) return;
    system.liveListed_ = true;
    live_.emplace_back(&system);
}

void RenderSystem::SimulateParticles(float dt) {
    // Those disabled, destroyed or done since the last frame leave.
    std::erase_if(live_, [](const Ref<ParticleSystem>& r) {
        ParticleSystem* p = r.Get();
        if (p && p->renderSlot_ != UINT32_MAX && p->IsAlive()) return false;
        // Cleared so that a later Play or enable can list the system again.
        if (p) p->liveListed_ = false;
        return true;
    });
    // Drawn in the order of the enabled list, as when every enabled system was walked,
    // so that overlapping effects blend as they always did.
    std::sort(live_.begin(), live_.end(), [](const Ref<ParticleSystem>& a, const Ref<ParticleSystem>& b) {
        // Get() needs no null check here or in the loop below, because the erase above has just
        // removed every destroyed system.
        return a.Get()->renderSlot_ < b.Get()->renderSlot_;
    });
    for (const Ref<ParticleSystem>& r : live_) {
        ParticleSystem& p = *r.Get();
        // Simulating first lets particles born in this step be drawn in the same frame. A system
        // whose last particle dies here submits nothing and leaves the list next frame.
        p.Simulate(dt);
        p.Submit(*this, renderer_);
    }
}

void RenderSystem::Render(World& world) {
    const float dt = world.clock().deltaTime;
    renderer_.BeginFrame(CurrentView());
    SyncMaterialAssets(world);
    RefreshMeshRenderers(world);
    SimulateParticles(dt);
    worldTexts.ForEach([&](WorldText& t) { t.Submit(renderer_); });
    for (RenderPass* p : passes_) p->Submit(world, renderer_);
    renderer_.EndFrame();
}

MeshHandle RenderSystem::Mesh(const ModelAsset& model) {
    MeshHandle& h = meshes_[Key(model.Id())];
    if (!renderer_.IsValid(h)) h = renderer_.CreateMesh(model.meshData());
    return h;
}

TextureHandle RenderSystem::Texture(const TextureAsset& texture, World& world) {
    return TextureEntry(texture, world).texture;
}

const RenderSystem::LoadedTexture& RenderSystem::TextureEntry(const TextureAsset& texture, World& world) {
    auto [it, added] = textures_.try_emplace(Key(texture.Id()));
    LoadedTexture& e = it->second;
    // Remembering the failure keeps an unreadable file from being opened, and warned about, at
    // every request.
    if (!added && (e.failed || renderer_.IsValid(e.texture))) return e;  // a failure stays one
    std::filesystem::path root = contentRoot_;
    // A root set on the render system wins, then the world's Content, then a relative "content"
    // folder.
    if (root.empty()) root = world.Service<Content>() ? world.Service<Content>()->root() : "content";
    Image image = texture.MakeImage(root);
    e = {};
    if (image.rgba.empty()) {
        e.failed = true;
        return e;
    }
    e.texture = renderer_.CreateTexture(image, texture.repeat, texture.linear);
    e.size = {image.width, image.height};
    // An upload that yields an empty handle counts as a failure too, and is not tried again.
    e.failed = e.texture.IsEmpty();
    return e;
}

// Looks match only when all five fields are exactly equal; a slightly different colour gets a
// material of its own. Callers with equal looks share one handle, so editing that material would
// change it for all of them.
MaterialHandle RenderSystem::SharedMaterial(const MaterialDesc& look) {
    for (SharedLook& s : looks_) {
        const MaterialDesc& m = s.look;
        if (m.colour == look.colour && m.texture == look.texture && m.textureOffset == look.textureOffset &&
            m.textureScale == look.textureScale && m.unlit == look.unlit && renderer_.IsValid(s.handle))
            return s.handle;
    }
    looks_.push_back({look, renderer_.CreateMaterial(look)});
    return looks_.back().handle;
}

MaterialHandle RenderSystem::Material(MaterialAsset& asset, World& world) {
    for (AssetMaterial& a : assetMaterials_)
        if (a.asset == &asset && renderer_.IsValid(a.handle)) return a.handle;
    // Created with default values; the sync below fills in the asset's own before the handle is
    // returned.
    assetMaterials_.push_back({Ref<MaterialAsset>(&asset), renderer_.CreateMaterial({})});
    const MaterialHandle h = assetMaterials_.back().handle;
    SyncMaterialAssets(world);
    return h;
}

// Copies every live asset's fields over its material each frame, so a value changed in code, such
// as a scrolling offset, needs no notification to show.
void RenderSystem::SyncMaterialAssets(World& world) {
    for (AssetMaterial& a : assetMaterials_) {
        const MaterialAsset* asset = a.asset.Get();
        if (!asset || !renderer_.IsValid(a.handle)) continue;
        MaterialDesc* m = &renderer_.EditMaterial(a.handle);
        m->colour = asset->color;
        // An asset whose texture was taken away gets an empty handle, replacing the one set
        // earlier. The first use of a texture loads it here; later frames find it in the cache.
        m->texture = asset->texture ? Texture(*asset->texture, world) : TextureHandle{};
        m->textureOffset = asset->textureOffset;
        m->textureScale = asset->textureScale;
        m->unlit = asset->unlit;
    }
}

}  // namespace sw
