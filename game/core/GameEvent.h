#pragma once
// A named broadcast channel as an authored asset: whoever holds it can raise it, and every
// registered listener is called.
#include <any>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Callback.h"
#include "engine/core/TypeRegistry.h"

class GameEvent : public sw::Asset {
    SW_TYPE(GameEvent)
public:
    using Parameters = const std::vector<std::any>&;
    using Listener = sw::Delegate<Parameters>;
    sw::Callback<Parameters> listeners;

    void Raise(Parameters parameters);
    void Raise();
    void RegisterListener(const Listener& listener) { listeners += listener; }
    void UnRegisterListener(const Listener& listener) { listeners.Remove(listener); }

    // Raise() is callable by name, so a button can raise a channel.
    static void Describe(sw::Schema<GameEvent>& s) { s.Op("Raise", static_cast<void (GameEvent::*)()>(&GameEvent::Raise)); }
};
