#pragma once
// A building that produces nothing yet: it stands in the yard once bought and wears the
// model of its level, so the build and upgrade ladders can be played before its machine
// exists. It offers its upgrades itself, up to OfferedLevel.
#include <vector>

#include "game/spending/Factory.h"

namespace sw {
class MeshRenderer;
class ModelAsset;
}  // namespace sw

class PlaceholderFactory : public Factory {
    SW_TYPE(PlaceholderFactory)
public:
    sw::Ref<sw::MeshRenderer> Renderer;
    std::vector<sw::Ref<sw::ModelAsset>> LevelModels;  // by level; the last one beyond
    int32_t OfferedLevel = 0;

    void Unlock(bool Active) override;
    void JustUnlocked() override;
    void SetLevel(int32_t Level) override;

    static void Describe(sw::Schema<PlaceholderFactory>& s);
};
