#pragma once
// Something a canvas draws (an image or a text) and that pointer hits can land on.
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/FrameQueue.h"
#include "engine/ui/RectTransform.h"

namespace sw {

class SpriteAsset;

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
    friend class UiSystem;
    // What the UI service drew for this graphic last, and what that was made from. Code and
    // animation clips write the public fields directly, so the service compares these
    // inputs every frame and makes the drawing again only when one of them differs.
    struct Drawing {
        bool made = false;
        bool shown = false;    // drawn in the last frame
        bool overlay = false;  // on a screen-space canvas, else in the world
        // Inputs.
        uint32_t worldStamp = 0;
        bool hasRect = false;
        Rect rect;
        float screenHeight = 0.0f;
        glm::vec4 colour{0.0f};
        ObjectId spriteId;
        const SpriteAsset* sprite = nullptr;
        glm::vec4 sliceBorder{0.0f};
        UiFill fill;
        bool preserveAspect = false;
        std::string text;
        float fontSize = 0.0f;
        int alignment = 0;
        // Outputs: screen-space quads, or one world sprite or world text.
        TextureHandle texture;
        std::vector<FrameQueue::UiQuad> quads;
        bool inWorld = false;  // something is drawn in the world
        glm::mat4 spriteWorld{1.0f};
        glm::vec2 spriteSize{0.0f};
        std::vector<GlyphQuad> glyphs;
        glm::vec3 textPosition{0.0f};
        glm::quat textRotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    glm::vec4 tint_{1.0f};
    Drawing drawing_;
};

}  // namespace sw
