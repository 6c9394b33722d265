/*
 * Passes four animation types to Ensure on the one shared TypeRegistry, two assets first and then
 * two components.
 */
#include "engine/anim/RegisterAnimTypes.h"

#include "engine/anim/AnimAssets.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"

namespace sw {

void RegisterAnimTypes() {
    TypeRegistry& r = TypeRegistry::Instance();
    r.Ensure<AnimationClipAsset>();
    r.Ensure<AnimatorControllerAsset>();
    r.Ensure<Animator>();
    r.Ensure<Animation>();
}

}  // namespace sw
