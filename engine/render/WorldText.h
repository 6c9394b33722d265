#pragma once
// A text label in the world at its object's position: facing the camera (billboard) or
// laid in the object's XY plane like a sign, readable from a camera that looks along the
// object's forward. `size` is world units per em, scaled by the object's scale.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/FontAtlas.h"

namespace sw {

class Renderer;

class WorldText : public Behaviour {
    SW_TYPE(WorldText)
public:
    std::string text;
    float size = 0.5f;
    glm::vec4 color{1.0f};
    bool billboard = true;

    void SetText(std::string t) { text = std::move(t); }
    // Half the width and half the height of the text as drawn, in world units, around its
    // position; before it is first drawn (or with no renderer) an estimate from its length.
    glm::vec2 HalfExtent() const;

    void OnEnable() override;
    void OnDisable() override;
    // Called by the render system once per frame. The text is laid out again only when
    // it or its size changed.
    void Submit(Renderer& renderer);

    static void Describe(Schema<WorldText>& s) {
        s.Field("text", &WorldText::text)
            .Field("size", &WorldText::size)
            .Field("color", &WorldText::color)
            .Field("billboard", &WorldText::billboard);
    }

private:
    template <class>
    friend class RenderList;
    uint32_t renderSlot_ = UINT32_MAX;
    std::vector<GlyphQuad> glyphs_;  // `text` laid out at laidSize_
    std::string laidText_;
    float laidSize_ = -1.0f;
};

}  // namespace sw
