#pragma once
#include "engine/core/Behaviour.h"
#include "game/core/HyperAudioEvent.h"

// Plays its events: the first at its first frame when isStart, either on request.
class PlayMusic : public sw::Behaviour {
    SW_TYPE(PlayMusic)
public:
    sw::Ref<HyperAudioEvent> audioEvent;
    sw::Ref<HyperAudioEvent> audioEvent2;
    bool isStart = false;

    void PlayClip() {
        if (audioEvent) audioEvent->PlayClip();
    }
    void PlayClip2() {
        if (audioEvent2) audioEvent2->PlayClip();
    }
    void Start() override {
        if (isStart) PlayClip();
    }
    static void Describe(sw::Schema<PlayMusic>& s);
};
