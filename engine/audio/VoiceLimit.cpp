/*
 * Picks the channel for a one-shot in a single scan and scales each mixed buffer under a ceiling;
 * only the limiter carries state, its gain, between calls.
 */
#include "engine/audio/VoiceLimit.h"

#include <algorithm>
#include <cstdlib>

namespace sw {

int VoiceLimit::Choose(const std::vector<Voice>& voices, const void* clip, double now) const {
    int copies = 0, oldestCopy = -1, freeVoice = -1, oldest = -1;
    for (int i = 0; i < static_cast<int>(voices.size()); ++i) {
        const Voice& v = voices[static_cast<size_t>(i)];
        if (!v.playing) {
            if (freeVoice < 0) freeVoice = i;
            continue;
        }
        if (oldest < 0 || v.started < voices[static_cast<size_t>(oldest)].started) oldest = i;
        if (v.clip != clip) continue;
        if (now - v.started < minGapSeconds) return -1;
        ++copies;
        if (oldestCopy < 0 || v.started < voices[static_cast<size_t>(oldestCopy)].started) oldestCopy = i;
    }
    if (copies >= maxCopies) return oldestCopy;
    // With no free voice the oldest one is cut off; an empty list gives -1.
    return freeVoice >= 0 ? freeVoice : oldest;
}

void PeakLimiter::Process(short* samples, int count) {
    int peak = 0;
    for (int i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    gain_ = std::min(1.0f, gain_ * release_);
    const float limit = ceiling_ * 32767.0f;
    // Attack is immediate: a peak of 32767 sets the gain to 0.85, and quiet buffers then lift it
    // to 0.901, 0.955 and 1. Silence never divides by zero.
    if (static_cast<float>(peak) * gain_ > limit) gain_ = limit / static_cast<float>(peak);
    if (gain_ >= 1.0f) return;
    for (int i = 0; i < count; ++i) samples[i] = static_cast<short>(static_cast<float>(samples[i]) * gain_);
}

}  // namespace sw
