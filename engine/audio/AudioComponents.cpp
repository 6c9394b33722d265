#include "engine/audio/AudioComponents.h"

#include "engine/audio/Mixer.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace sw {

SW_DEFINE_TYPE(AudioClipAsset)
SW_DEFINE_TYPE(AudioSource)

void AudioClipAsset::Loaded() {
    if (recipe.is_null()) throw GameError(path() + ": an audio clip needs a \"recipe\"");
    try {
        clip_ = Synthesize(recipe);
    } catch (const std::exception& e) {
        throw GameError(path() + ": " + e.what());
    }
    if (clip_.name.empty()) clip_.name = name();
}

Mixer* AudioSource::mixer() const { return world().Service<Mixer>(); }

void AudioSource::Awake() {
    static int nextId = 1;
    sourceId_ = nextId++;
    if (playOnAwake) Play();
}

void AudioSource::Play() {
    Mixer* m = mixer();
    if (!m || !clip) return;
    m->Play(sourceId_, clip->Clip(), volume, loop);
}

void AudioSource::Stop() {
    if (Mixer* m = mixer()) m->Stop(sourceId_);
}

void AudioSource::PlayOneShot(const AudioClipAsset& c, float volumeScale) {
    if (Mixer* m = mixer()) m->PlayOneShot(c.Clip(), volume * volumeScale);
}

void AudioSource::SetVolume(float v) {
    volume = v;
    if (Mixer* m = mixer()) m->SetVolume(sourceId_, v);
}

bool AudioSource::isPlaying() const {
    Mixer* m = mixer();
    return m && m->IsPlaying(sourceId_);
}

void AudioSource::OnDisable() {
    if (!loop) return;  // one-shots and non-looping clips finish on their own
    Stop();
}

void RegisterAudioTypes() {
    TypeRegistry::Instance().Ensure<AudioClipAsset>();
    TypeRegistry::Instance().Ensure<AudioSource>();
}

}  // namespace sw
