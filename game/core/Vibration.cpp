/*
 * Looks up the vibrator service and the stored switch on each call, so a toggle counts at once; a
 * refused pulse is dropped silently.
 */
#include "game/core/Vibration.h"

#include "engine/core/World.h"
#include "engine/input/Vibrator.h"
#include "engine/store/StoreSystem.h"
#include "game/core/Settings.h"

namespace SharedUI {

void Vibration::Pulse(sw::World& world, float strength, unsigned ms) {
    sw::Vibrator* v = world.Service<sw::Vibrator>();
    if (!v || !v->Available() || !Settings::IsVibrationOn(sw::StoreOf(world))) return;
    v->Pulse(strength, ms);
}

}  // namespace SharedUI
