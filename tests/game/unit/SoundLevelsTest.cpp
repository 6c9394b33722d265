// The shipped sounds side by side: every event has its own sound, effects sound above the
// music, and the music with two effects on top stays clear of clipping. The music is the
// streamed track the build composes.
#include <cmath>
#include <filesystem>
#include <set>

#include "GameFixture.h"
#include "engine/content/Content.h"
#include "engine/platform/EngineTypes.h"
#include "game/core/HyperAudioEvent.h"

namespace {

// Measures the peak and the loudness of audio samples, scales both by the event's volume and
// compares the effects with the music. Content is loaded through the engine's own asset path, so
// the volumes compared are the authored ones. The music is a stream, so its samples are read from
// the built WAV file, while effects are measured from their loaded clips.
struct Level {
    float peak = 0, rms = 0;  // rms over the part that sounds
};

Level Measure(const sw::AudioClip& c, float volume) {
    Level l;
    double sum = 0;
    size_t sounding = 0;
    for (int16_t s : *c.samples) {
        const float v = std::abs(s) / 32768.0f;
        l.peak = std::max(l.peak, v);
        // Near-silent samples are left out, so a long tail does not pull the loudness down. The
        // threshold applies before the volume is multiplied in.
        if (v > 0.01f) {
            sum += double(v) * v;
            ++sounding;
        }
    }
    l.rms = sounding ? float(std::sqrt(sum / double(sounding))) : 0.0f;
    l.peak *= volume;
    l.rms *= volume;
    return l;
}

class SoundLevels : public GameFixture {
protected:
    sw::Content* content = nullptr;
    void SetUp() override {
        GameFixture::SetUp();
        sw::RegisterEngineTypes();
        content = world->AddService(std::make_unique<sw::Content>(std::string(SW_SOURCE_DIR) + "/content", *world));
        content->Install();
    }
    // A failed load is reported here but null is still returned, so callers assert before using
    // the result.
    HyperAudioEvent* Event(const std::string& name) {
        auto* e = dynamic_cast<HyperAudioEvent*>(content->LoadAsset("assets/audio/" + name + "_event.json"));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
};

TEST_F(SoundLevels, EachEventHasItsOwnSoundAboveTheMusicAndNothingClips) {
    HyperAudioEvent* music = Event("music");
    ASSERT_TRUE(music && music->clip && music->clip->IsStream()) << "the music streams from a file";
    const std::string file = std::string(SW_BINARY_DIR) + "/content/" + music->clip->stream;
    ASSERT_TRUE(std::filesystem::exists(file)) << file << " is written by the build, into its own tree";
    const sw::AudioClip track = sw::LoadWav(file);
    EXPECT_GT(track.Length(), 180.0f) << "minutes of music, to carry a level";
    const Level m = Measure(track, music->volume);

    std::set<std::string> clips;
    float loudest = 0, second = 0;
    for (const char* name : {"pick", "put", "purchase", "unlock", "depart"}) {
        HyperAudioEvent* e = Event(name);
        ASSERT_TRUE(e && e->clip) << name;
        ASSERT_EQ(e->clipType, HyperAudioEvent::ClipType::sfx) << name;
        EXPECT_TRUE(clips.insert(e->clip->path()).second) << name << " shares its sound";
        const Level l = Measure(e->clip->Clip(), e->volume);
        EXPECT_GT(l.rms, m.rms * 1.2f) << name << " sounds above the music";
        // Keeps the two highest peaks: 0.3, 0.5, 0.4 ends with loudest 0.5 and second 0.4.
        if (l.peak > loudest) {
            second = loudest;
            loudest = l.peak;
        } else {
            second = std::max(second, l.peak);
        }
    }
    // Adding peaks assumes that all three coincide, the worst case for a mix.
    EXPECT_LE(m.peak + loudest + second, 1.0f) << "music and two effects at once stay below full scale";
}

}  // namespace
