/*
 * Adds the engine's component and asset types to the process-wide type registry: the transform and
 * the stable identifier directly, the rest through the register functions of audio, animation,
 * physics, navigation, rendering and UI.
 */
#include "engine/platform/EngineTypes.h"

#include "engine/anim/RegisterAnimTypes.h"
#include "engine/audio/AudioComponents.h"
#include "engine/nav/RegisterNavTypes.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/RenderRegistration.h"
#include "engine/ui/RegisterUiTypes.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/StableIdentifier.h"

namespace sw {

void RegisterEngineTypes() {
    TypeRegistry::Instance().Ensure<Transform>();
    TypeRegistry::Instance().Ensure<StableIdentifier>();
    RegisterAudioTypes();
    RegisterAnimTypes();
    RegisterPhysicsTypes();
    RegisterNavTypes();
    RegisterRenderTypes();
    RegisterUiTypes();
}

}  // namespace sw
