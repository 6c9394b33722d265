/*
 * Switches on the land for the current level at start and switches the others off.
 */
#include "game/progression/LandManager.h"

#include <algorithm>

#include "engine/core/TypeRegistry.h"
#include "game/core/LevelLoad.h"

SW_DEFINE_TYPE(LandManager)

void LandManager::Describe(sw::Schema<LandManager>& s) { s.Field("Lands", &LandManager::Lands); }

void LandManager::Start() {
    if (Lands.empty()) throw sw::GameError(Label() + " has no Lands");
    // Clamps only from above: with 3 lands, level 5 shows index 2.
    const int32_t k = std::min(LevelLoad::CurrentLevel, static_cast<int32_t>(Lands.size()) - 1);
    for (size_t i = 0; i < Lands.size(); ++i)
        if (sw::GameObject* land = Lands[i].Get()) land->SetActive(static_cast<int32_t>(i) == k);
}
