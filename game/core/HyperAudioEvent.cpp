/*
 * Checks that a living audio manager and a clip exist, then hands the event itself to that manager
 * through Player.
 */
#include "game/core/HyperAudioEvent.h"

SW_DEFINE_TYPE(HyperAudioEvent)

sw::Delegate<const HyperAudioEvent&> HyperAudioEvent::Player;

void HyperAudioEvent::PlayClip() {
    if (!Player || !Player.Alive()) throw sw::GameError("audio event " + name() + " played before any audio manager exists");
    if (!clip) throw sw::GameError("audio event " + name() + " has no clip");
    Player(*this);
}
