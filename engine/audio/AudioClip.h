#pragma once
// A sound held in memory: interleaved 16-bit PCM at 44100 Hz, mono or stereo. Copies share
// the samples, so a clip is cheap to pass around and a mixer can keep the data alive while
// it plays.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sw {

inline constexpr int kAudioSampleRate = 44100;

struct AudioClip {
    std::string name;
    int channels = 1;  // 1 mono, 2 stereo (interleaved L R)
    std::shared_ptr<const std::vector<int16_t>> samples;

    static AudioClip FromSamples(std::string name, int channels, std::vector<int16_t> samples);

    bool Empty() const { return !samples || samples->empty(); }
    size_t FrameCount() const { return Empty() ? 0 : samples->size() / static_cast<size_t>(channels); }
    float Length() const { return static_cast<float>(FrameCount()) / kAudioSampleRate; }
};

// Loads a WAV file and converts it to the clip format (more than two channels are mixed
// down to stereo). A file that cannot be read gives an empty clip and a warning.
AudioClip LoadWav(const std::string& path);

}  // namespace sw
