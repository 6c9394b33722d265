/*
 * Reaches a world's settings store through its StoreSystem.
 */
#include "engine/store/StoreSystem.h"

#include "engine/core/TypeRegistry.h"
#include "engine/store/StableIdentifier.h"

namespace sw {

// The system owns the store, so the returned reference must not outlive it.
SettingsStore& StoreOf(const World& world) {
    auto* s = world.Service<StoreSystem>();
    if (!s) throw GameError("this world has no settings store");
    return s->store();
}

}  // namespace sw
