#pragma once
// The one audio manager of the run: a music channel playing one clip at a time and an
// effects channel playing overlapping one-shots. Survives scene loads.
#include "engine/audio/AudioComponents.h"
#include "game/core/HyperAudioEvent.h"

class HyperAudioManager : public sw::Behaviour {
    SW_TYPE(HyperAudioManager)
public:
    static HyperAudioManager* Instance() { return instance.Get(); }
    sw::Ref<sw::AudioSource> musicSource;
    sw::Ref<sw::AudioSource> sfxSource;

    void PlayClip(const sw::AudioClipAsset* targetClip, HyperAudioEvent::ClipType clipType, float volume);
    // What HyperAudioEvent::PlayClip calls once this manager is the run's.
    void PlayEvent(const HyperAudioEvent& event);
    void Awake() override;

    static void ResetStatics() {
        instance.Reset();
        HyperAudioEvent::Player = {};
    }
    static void Describe(sw::Schema<HyperAudioManager>&) {}

private:
    static sw::Ref<HyperAudioManager> instance;
};
