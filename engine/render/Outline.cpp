#include "engine/render/Outline.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"

namespace sw {

SW_DEFINE_TYPE(Outline)

// Renderers find their outline when they are enabled; this covers those that were
// enabled before the outline was added.
void Outline::Awake() {
    std::vector<MeshRenderer*> renderers;
    gameObject().GetComponentsInChildren(renderers, true);
    for (MeshRenderer* r : renderers) r->SetOutline(this);
}

}  // namespace sw
