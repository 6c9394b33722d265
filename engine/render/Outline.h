#pragma once
// A highlight drawn around the silhouette of the mesh renderers of its object and its
// children while the component is enabled (a floor mat lighting up under the player).
#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"

namespace sw {

class Outline : public Behaviour {
    SW_TYPE(Outline)
public:
    glm::vec4 OutlineColor{1.0f, 0.85f, 0.3f, 1.0f};
    float OutlineWidth = 0.06f;  // world units around the silhouette

    void Awake() override;

    static void Describe(Schema<Outline>& s) {
        s.Field("OutlineColor", &Outline::OutlineColor).Field("OutlineWidth", &Outline::OutlineWidth);
    }
};

}  // namespace sw
