#pragma once
// One marker under a finger: shown at a point of its parent's rectangle, hidden with an
// animation whose end switches it off, and usable again only once that has happened.
#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace sw {
class Animator;
class RectTransform;
}  // namespace sw

class TouchIndicator : public sw::Behaviour {
    SW_TYPE(TouchIndicator)
public:
    sw::Ref<sw::RectTransform> rectTransform;
    sw::Ref<sw::Animator> animator;

    // Inactive, or active and not hiding.
    bool IsUsable();
    void Show(glm::vec2 viewportPoint);
    void Hide();
    void OnHideAnimationFinished();

    void Awake() override;
    void Start() override;
    static void Describe(sw::Schema<TouchIndicator>& s);
};
