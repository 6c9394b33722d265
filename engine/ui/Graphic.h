#pragma once
// Something a canvas draws (an image or a text) and that pointer hits can land on.
#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"

namespace sw {

class RectTransform;

class Graphic : public Behaviour {
    SW_TYPE(Graphic)
public:
    glm::vec4 color{1.0f};
    bool raycastTarget = true;

    // A multiplier set by controls such as a pressed button, kept apart from `color` so
    // that game code owns the colour.
    void SetTint(const glm::vec4& t) { tint_ = t; }
    const glm::vec4& tint() const { return tint_; }
    glm::vec4 drawColor() const { return color * tint_; }
    RectTransform* rectTransform() const;

    // What the UI draws and hits changes with the graphics that are enabled.
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(Schema<Graphic>& s) {
        s.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
    }

private:
    glm::vec4 tint_{1.0f};
};

}  // namespace sw
