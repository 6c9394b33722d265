/*
 * Picks the ground texture for the current level when the scene starts and sets it on the object's
 * MeshRenderer.
 */
#include "game/progression/GroundManager.h"

#include "engine/core/TypeRegistry.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/LevelLoad.h"

SW_DEFINE_TYPE(GroundManager)

void GroundManager::Describe(sw::Schema<GroundManager>& s) { s.Field("LevelsTexture", &GroundManager::LevelsTexture); }

void GroundManager::Start() {
    if (LevelsTexture.empty()) throw sw::GameError(Label() + " has no LevelsTexture");
    sw::MeshRenderer* r = gameObject().GetComponent<sw::MeshRenderer>();
    if (!r) throw sw::GameError(Label() + " needs a renderer on its own object");
    const int32_t count = static_cast<int32_t>(LevelsTexture.size());
    // Wraps any level into 0..count-1, negatives included: with 3 textures, level 4 gives 1 and
    // level -1 gives 2.
    const int32_t i = ((LevelLoad::CurrentLevel % count) + count) % count;
    r->SetTexture(LevelsTexture[static_cast<size_t>(i)]);
}
