#pragma once
// Audio for scene objects: clip assets (synthesized from a recipe in content)
// and audio sources that play them through the world's mixer.
#include <optional>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"
#include "engine/core/Asset.h"
#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace sw {

class Mixer;

class AudioClipAsset : public Asset {
    SW_TYPE(AudioClipAsset)
public:
    std::optional<SynthRecipe> recipe;  // a sound made from a recipe (see Synth.h)
    // Or a sound file under the content folder that is streamed from disk when played by
    // a source, for music minutes long (authored as "stream"; one of the two).
    std::string stream;
    bool IsStream() const { return !stream.empty(); }
    // The samples; a recipe is synthesized the first time they are asked for.
    const AudioClip& Clip() const;
    void SetClip(AudioClip c);
    // Whether the recipe's samples have been made (never for a stream).
    bool IsSynthesized() const { return recipe && ready_; }
    // Checks that exactly one of recipe and stream is authored. A recipe is synthesized
    // here only for a world whose mixer plays aloud, so that no first play of a long
    // effect stalls a frame; silent and recording mixers take the samples on first play.
    void Loaded(ReadContext& ctx) override;
    static void Describe(Schema<AudioClipAsset>& s) {
        s.Field("recipe", &AudioClipAsset::recipe).Field("stream", &AudioClipAsset::stream);
    }

private:
    mutable AudioClip clip_;
    mutable bool ready_ = false;  // clip_ holds what Clip() gives
};

class AudioSource : public Behaviour {
    SW_TYPE(AudioSource)
public:
    Ref<AudioClipAsset> clip;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = false;

    void Play();
    void Stop();
    // Overlaps whatever the source is playing; the source's volume scales it.
    void PlayOneShot(const AudioClipAsset& c, float volumeScale = 1.0f);
    void SetVolume(float v);
    bool isPlaying() const;

    void Awake() override;
    void OnDisable() override;
    static void Describe(Schema<AudioSource>& s) {
        s.Field("clip", &AudioSource::clip)
            .Field("volume", &AudioSource::volume)
            .Field("loop", &AudioSource::loop)
            .Field("playOnAwake", &AudioSource::playOnAwake);
    }

private:
    ServiceRef<Mixer> mixer_;
    Mixer* mixer() const;
    int sourceId_ = 0;
    bool streaming_ = false;  // the clip playing is a stream on the mixer's music channel
};

void RegisterAudioTypes();

}  // namespace sw
