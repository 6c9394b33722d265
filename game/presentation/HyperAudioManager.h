#pragma once
// The one audio manager of the run: a music channel playing one clip at a time and an
// effects channel playing overlapping one-shots. Survives scene loads.
#include "engine/audio/AudioComponents.h"
#include "game/presentation/HyperAudioEvent.h"

class HyperAudioManager : public sw::Behaviour {
    SW_TYPE(HyperAudioManager)
public:
    static HyperAudioManager* Instance() { return instance.Get(); }
    sw::Ref<sw::AudioSource> musicSource;
    sw::Ref<sw::AudioSource> sfxSource;

    void PlayClip(const sw::AudioClipAsset* targetClip, HyperAudioEvent::ClipType clipType, float volume);
    void Awake() override;

    static void ResetStatics() { instance.Reset(); }
    static void Describe(sw::Schema<HyperAudioManager>&) {}

private:
    static sw::Ref<HyperAudioManager> instance;
};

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
    static void Describe(sw::Schema<PlayMusic>& s) {
        s.Field("audioEvent", &PlayMusic::audioEvent)
            .Field("audioEvent2", &PlayMusic::audioEvent2)
            .Field("isStart", &PlayMusic::isStart)
            .Op("PlayClip", &PlayMusic::PlayClip)
            .Op("PlayClip2", &PlayMusic::PlayClip2);
    }
};
