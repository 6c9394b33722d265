/*
 * Connects scene objects to the world's mixer. A clip asset checks its authored data in Loaded and
 * caches rendered samples in clip_, while a source passes either those samples or a stream's file
 * name to the mixer. streaming_ records which route the last Play took, and Stop, SetVolume and
 * isPlaying follow it. Without a mixer the source's calls do nothing.
 */
#include "engine/audio/AudioComponents.h"

#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace sw {

SW_DEFINE_TYPE(AudioClipAsset)
SW_DEFINE_TYPE(AudioSource)

void AudioClipAsset::Loaded(ReadContext& ctx) {
    // The two flags are equal exactly when both are authored or neither is.
    if (IsStream() == recipe.has_value())
        return ctx.Error(std::string("expected a \"recipe\" or a \"stream\", found ") + (recipe ? "both" : "neither"));
    if (IsStream() && (stream.find("..") != std::string::npos || stream.front() == '/')) {
        ScopedPath p(ctx, "stream");
        return ctx.Error("expected a file inside the content folder, found \"" + stream + "\"");
    }
    // Dropping the old samples makes a repeated load render again. A stream counts as ready at
    // once, so Clip() gives an empty clip for it.
    clip_ = AudioClip{};
    clip_.name = name();
    ready_ = IsStream();
    if (World* w = ctx.world()) {
        const Mixer* m = w->Service<Mixer>();
        if (m && m->PlaysAloud()) Clip();
    }
}

const AudioClip& AudioClipAsset::Clip() const {
    if (!ready_ && recipe) {
        clip_ = RenderSynth(*recipe);
        if (clip_.name.empty()) clip_.name = name();
    }
    ready_ = true;
    return clip_;
}

void AudioClipAsset::SetClip(AudioClip c) {
    clip_ = std::move(c);
    ready_ = true;
}

Mixer* AudioSource::mixer() const { return mixer_.Get(world()); }

void AudioSource::Awake() {
    // The id must exist before Play, since the mixer tells sources apart by it. Numbering starts
    // at 1, leaving 0 for a source that has not woken.
    static int nextId = 1;
    sourceId_ = nextId++;
    if (playOnAwake) Play();
}

void AudioSource::Play() {
    Mixer* m = mixer();
    if (!m || !clip) return;
    // The new clip may go to a source channel, which would leave the old stream running on the
    // music channel.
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
