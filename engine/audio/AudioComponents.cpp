#include "engine/audio/AudioComponents.h"

#include "engine/audio/Mixer.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace sw {

SW_DEFINE_TYPE(AudioClipAsset)
SW_DEFINE_TYPE(AudioSource)

void AudioClipAsset::Loaded() {
    if (IsStream()) {
        if (!recipe.is_null()) throw GameError(path() + ": an audio clip has a \"recipe\" or a \"stream\", not both");
        if (stream.find("..") != std::string::npos || stream.front() == '/')
            throw GameError(path() + ": \"stream\" must name a file inside the content folder, found \"" + stream + "\"");
        clip_ = AudioClip{};
        clip_.name = name();
        return;
    }
    if (recipe.is_null()) throw GameError(path() + ": an audio clip needs a \"recipe\" or a \"stream\"");
    try {
        clip_ = Synthesize(recipe);
    } catch (const std::exception& e) {
        throw GameError(path() + ": " + e.what());
    }
    if (clip_.name.empty()) clip_.name = name();
}

Mixer* AudioSource::mixer() const { return mixer_.Get(world()); }

void AudioSource::Awake() {
    static int nextId = 1;
    sourceId_ = nextId++;
    if (playOnAwake) Play();
}

void AudioSource::Play() {
    Mixer* m = mixer();
    if (!m || !clip) return;
    if (streaming_) m->StopMusic();
    streaming_ = clip->IsStream();
    if (streaming_)
        m->PlayMusicFile(clip->stream, loop, volume);
    else
        m->Play(sourceId_, clip->Clip(), volume, loop);
}

void AudioSource::Stop() {
    Mixer* m = mixer();
    if (!m) return;
    if (streaming_)
        m->StopMusic();
    else
        m->Stop(sourceId_);
}

void AudioSource::PlayOneShot(const AudioClipAsset& c, float volumeScale) {
    if (Mixer* m = mixer()) m->PlayOneShot(c.Clip(), volume * volumeScale);
}

void AudioSource::SetVolume(float v) {
    volume = v;
    Mixer* m = mixer();
    if (!m) return;
    if (streaming_)
        m->SetMusicVolume(v);
    else
        m->SetVolume(sourceId_, v);
}

bool AudioSource::isPlaying() const {
    Mixer* m = mixer();
    return m && (streaming_ ? m->IsMusicPlaying() : m->IsPlaying(sourceId_));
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
