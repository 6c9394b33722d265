#pragma once
// Which effect channel a one-shot plays on, so a burst of the same sound does not stack
// into a roar that clips: a copy started right on top of another of the same clip adds
// only loudness and is dropped, and a clip already sounding on `maxCopies` channels takes
// over its oldest copy instead of a new channel.
#include <vector>

namespace sw {

struct Voice {
    const void* clip = nullptr;  // what the channel plays (any stable key of the clip)
    double started = 0.0;        // seconds, on the caller's clock
    bool playing = false;
};

struct VoiceLimit {
    int maxCopies = 3;
    double minGapSeconds = 0.04;

    // The index of the voice to play `clip` on at `now`, or -1 to drop it.
    int Choose(const std::vector<Voice>& voices, const void* clip, double now) const;
};

// Keeps the mix under a ceiling: each buffer is scaled so its peak stays at or below
// `ceiling` (of full scale); after a loud buffer the gain comes back by `releasePerBuffer`
// per buffer. The gain is constant within a buffer, so it never bends a waveform.
class PeakLimiter {
public:
    explicit PeakLimiter(float ceiling = 0.85f, float releasePerBuffer = 1.06f)
        : ceiling_(ceiling), release_(releasePerBuffer) {}
    void Process(short* samples, int count);
    float gain() const { return gain_; }

private:
    float ceiling_;
    float release_;
    float gain_ = 1.0f;
};

}  // namespace sw
