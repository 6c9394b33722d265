#pragma once
// The sun: one directional light along its transform's forward, plus the ambient light
// that fills the shadows. The first enabled light is the one used.
#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderTypes.h"

namespace sw {

class Light : public Behaviour {
    SW_TYPE(Light)
public:
    glm::vec4 color{1.0f, 0.97f, 0.92f, 1.0f};
    float intensity = 0.6f;
    glm::vec4 ambientColor{0.50f, 0.54f, 0.62f, 1.0f};

    void Fill(FrameView& view) const;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(Schema<Light>& s) {
        s.Field("color", &Light::color).Field("intensity", &Light::intensity).Field("ambientColor", &Light::ambientColor);
    }

private:
    template <class>
    friend class RenderList;
    uint32_t renderSlot_ = UINT32_MAX;
};

}  // namespace sw
