#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace sw {

SW_DEFINE_TYPE(Graphic)

RectTransform* Graphic::rectTransform() const { return gameObject().GetComponent<RectTransform>(); }

}  // namespace sw
