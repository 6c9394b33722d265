#include "game/presentation/MaterialOffset.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/render/RenderAssets.h"

SW_DEFINE_TYPE(MaterialOffset)

void MaterialOffset::Update() {
    sw::MaterialAsset* m = objectMat.Get();
    if (!m) return;
    // The texture repeats every whole unit, so the offset is kept within one: the same
    // picture, without the precision a growing number loses over a long session.
    m->textureOffset.x = std::fmod(m->textureOffset.x - world().clock().deltaTime, 1.0f);
}
