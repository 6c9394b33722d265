#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace sw {

SW_DEFINE_TYPE(Graphic)

RectTransform* Graphic::rectTransform() const {
    // The rect that joined this object's layout, found without a search once it did.
    if (Component* rect = transform().layoutRect()) return static_cast<RectTransform*>(rect);
    return gameObject().GetComponent<RectTransform>();
}

void Graphic::OnEnable() { world().NoteUiElementsChange(transform()); }
void Graphic::OnDisable() { world().NoteUiElementsChange(transform()); }

}  // namespace sw
