/*
 * Routes sound events to two audio sources on one object that outlives scene changes. The first
 * manager to wake claims the static reference and binds itself as HyperAudioEvent's player; from
 * then on an event goes through PlayEvent, which unpacks it, to PlayClip, where the clip type
 * picks the source. ResetStatics drops both the reference and the binding.
 */
#include "game/presentation/HyperAudioManager.h"

#include "engine/core/StaticState.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/store/StoreSystem.h"
#include "game/core/Settings.h"

SW_DEFINE_TYPE(HyperAudioManager)

sw::Ref<HyperAudioManager> HyperAudioManager::instance;
SW_STATIC_STATE(HyperAudioManager, &HyperAudioManager::ResetStatics,
                [] { return std::string(HyperAudioManager::Instance() ? "instance set" : "instance none"); });

void HyperAudioManager::Awake() {
    // A second manager destroys its own object and returns before the binding below, so events
    // keep reaching the first one and its sources. With an empty reference, the manager waking now
    // takes over.
    if (instance && instance.Get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    instance = this;
    HyperAudioEvent::Player = sw::Bind<&HyperAudioManager::PlayEvent>(this);
    world().DontDestroyOnLoad(gameObject());
    musicSource = gameObject().AddComponent<sw::AudioSource>();
    sfxSource = gameObject().AddComponent<sw::AudioSource>();
}

void HyperAudioManager::PlayEvent(const HyperAudioEvent& event) { PlayClip(event.clip.Get(), event.clipType, event.volume); }

void HyperAudioManager::PlayClip(const sw::AudioClipAsset* targetClip, HyperAudioEvent::ClipType clipType,
                                 float volume) {
    switch (clipType) {
        case HyperAudioEvent::ClipType::sfx:
            // The player's effects switch silences effects; music is not an effect.
            if (!SharedUI::Settings::IsSFXOn(sw::StoreOf(world()))) break;
            if (sw::AudioSource* s = sfxSource.Get(); s && targetClip) {
                // The channel volume is the latest event's; the mixer cannot re-level
                // one-shots already sounding, so the new volume is set before the start.
                s->SetVolume(volume);
                s->PlayOneShot(*targetClip);
            }
            break;
        case HyperAudioEvent::ClipType::music:
            if (sw::AudioSource* s = musicSource.Get()) {
                // The cast only fits the source's non-const clip field; nothing here alters the
                // clip.
                s->clip = const_cast<sw::AudioClipAsset*>(targetClip);
                s->Play();
                s->SetVolume(volume);
            }
            break;
        default:
            sw::Log::Error(">>> ERROR : clip type has NO audioSource");
            break;
    }
}
