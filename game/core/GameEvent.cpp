/*
 * Passes a raise on to the listeners; the form without parameters also logs the channel's name and
 * sends an empty list.
 */
#include "game/core/GameEvent.h"

#include "engine/core/Log.h"

SW_DEFINE_TYPE(GameEvent)

void GameEvent::Raise(Parameters parameters) { listeners.Invoke(parameters); }

void GameEvent::Raise() {
    sw::Log::Info(">>> GameEvent Name: " + name());
    static const std::vector<std::any> kNone;
    listeners.Invoke(kNone);
}
