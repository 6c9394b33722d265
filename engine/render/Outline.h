#pragma once
// A highlight drawn around the silhouette of the mesh renderers of its object and its
// children while the component is enabled (a floor mat lighting up under the player).
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace sw {

class MeshRenderer;
class RenderSystem;
template <class>
class RenderList;

class Outline : public Behaviour {
    SW_TYPE(Outline)
public:
    glm::vec4 OutlineColor{1.0f, 0.85f, 0.3f, 1.0f};
    float OutlineWidth = 0.06f;  // world units around the silhouette

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Called by the render system each frame while enabled: a new colour or width reaches
    // the renderers it outlines.
    void NoteIfChanged();

    static void Describe(Schema<Outline>& s) {
        s.Field("OutlineColor", &Outline::OutlineColor).Field("OutlineWidth", &Outline::OutlineWidth);
    }

private:
    template <class>
    friend class RenderList;
    // Tells the renderers it outlines that their draws changed.
    void NoteRenderers();

    ServiceRef<RenderSystem> system_;
    uint32_t renderSlot_ = UINT32_MAX;
    glm::vec4 shownColor_{0.0f};
    float shownWidth_ = 0.0f;
    std::vector<MeshRenderer*> scratch_;  // reused so toggling does not allocate
};

}  // namespace sw
