#include "engine/render/Outline.h"

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"

namespace sw {

SW_DEFINE_TYPE(Outline)

// Renderers find their outline when they are enabled; this covers those that were
// enabled before the outline was added.
void Outline::Awake() {
    scratch_.clear();
    gameObject().GetComponentsInChildren(scratch_, true);
    for (MeshRenderer* r : scratch_) r->SetOutline(this);
}

void Outline::OnEnable() {
    if (RenderSystem* rs = system_.Get(world())) rs->outlines.Add(*this);
    NoteRenderers();
}

void Outline::OnDisable() {
    if (RenderSystem* rs = system_.Get(world())) rs->outlines.Remove(*this);
    NoteRenderers();
}

void Outline::NoteIfChanged() {
    if (OutlineColor != shownColor_ || OutlineWidth != shownWidth_) NoteRenderers();
}

void Outline::NoteRenderers() {
    shownColor_ = OutlineColor;
    shownWidth_ = OutlineWidth;
    scratch_.clear();
    gameObject().GetComponentsInChildren(scratch_, true);
    for (MeshRenderer* r : scratch_)
        if (r->outline() == this) r->NoteChanged();
}

}  // namespace sw
