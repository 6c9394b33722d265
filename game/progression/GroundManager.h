#pragma once
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/RenderAssets.h"

// Puts one ground texture per level on the renderer of its own object, cyclically.
class GroundManager : public sw::Behaviour {
    SW_TYPE(GroundManager)
public:
    std::vector<sw::Ref<sw::TextureAsset>> LevelsTexture;
    void Start() override;
    static void Describe(sw::Schema<GroundManager>& s);
};
