/*
 * Ties the object's active state to its purchase and offers its own upgrades, leaving level
 * counting and the panel to Factory.
 */
#include "game/spending/PlaceholderFactory.h"

#include <algorithm>

#include "engine/render/MeshRenderer.h"

SW_DEFINE_TYPE(PlaceholderFactory)

void PlaceholderFactory::Describe(sw::Schema<PlaceholderFactory>& s) {
    s.Base<Factory>()
        .Field("Renderer", &PlaceholderFactory::Renderer)
        .Field("LevelModels", &PlaceholderFactory::LevelModels)
        .Field("OfferedLevel", &PlaceholderFactory::OfferedLevel);
}

void PlaceholderFactory::Unlock(bool Active) {
    gameObject().SetActive(Active);
    // UnlockUpgrade refreshes the panel only while this object is active, hence after SetActive.
    if (Active) UnlockUpgrade(OfferedLevel);
}

void PlaceholderFactory::JustUnlocked() {
    if (!gameObject().activeInHierarchy()) Unlock(true);
    Factory::JustUnlocked();
}

void PlaceholderFactory::SetLevel(int32_t Level) {
    if (LevelModels.empty()) return;
    // Negative levels are raised to 0 before the unsigned cast; with three models, level 5 gives
    // index 2.
    const size_t i = std::min(static_cast<size_t>(std::max(Level, 0)), LevelModels.size() - 1);
    if (sw::MeshRenderer* r = Renderer.Get()) r->SetMesh(LevelModels[i]);
}
