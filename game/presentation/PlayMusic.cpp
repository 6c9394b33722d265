/*
 * Exposes the two audio events, the start flag and both play methods to the type schema by name.
 */
#include "game/presentation/PlayMusic.h"

#include "engine/core/TypeRegistry.h"

SW_DEFINE_TYPE(PlayMusic)

void PlayMusic::Describe(sw::Schema<PlayMusic>& s) {
    s.Field("audioEvent", &PlayMusic::audioEvent)
        .Field("audioEvent2", &PlayMusic::audioEvent2)
        .Field("isStart", &PlayMusic::isStart)
        .Op("PlayClip", &PlayMusic::PlayClip)
        .Op("PlayClip2", &PlayMusic::PlayClip2);
}
