/*
 * Checks two parts of the audio mixing as plain computation: which channel a new sound gets, and
 * the gain that keeps samples under a ceiling. The channel cases run from one table through a
 * single limit, with the time handed in as a number. The gain test feeds one limiter several
 * buffers in turn, so its results depend on their order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/audio/VoiceLimit.h"

namespace sw {
namespace {

// Only the addresses count: they tell two clips apart, and the equal values play no part.
const int kPick = 0, kPut = 0;
const void* Pick() { return &kPick; }
const void* Put() { return &kPut; }

TEST(VoiceLimit, ABurstOfOneSoundNeitherStacksNorCrowdsOutTheOthers) {
    // Three copies at most, 0.04 apart: at 1.0 a copy begun at 0.98 is too recent, one begun at
    // 0.9 is not.
    const VoiceLimit limit{3, 0.04};
    struct Case {
        const char* what;
        std::vector<Voice> voices;
        const void* clip;
        double now;
        int expected;
    };
    const std::vector<Case> cases = {
        {"a free channel is taken first", {{Put(), 0.0, true}, {nullptr, 0.0, false}}, Pick(), 1.0, 1},
        {"a copy right on top of the last one is dropped", {{Pick(), 0.98, true}, {nullptr, 0.0, false}}, Pick(), 1.0, -1},
        {"a copy after the gap plays", {{Pick(), 0.9, true}, {nullptr, 0.0, false}}, Pick(), 1.0, 1},
        {"another sound is never held back by the gap", {{Pick(), 0.99, true}, {nullptr, 0.0, false}}, Put(), 1.0, 1},
        {"at the copy limit the oldest copy is taken over",
         {{Pick(), 0.5, true}, {Pick(), 0.2, true}, {Pick(), 0.7, true}, {nullptr, 0.0, false}}, Pick(), 1.0, 1},
        {"all busy: the oldest channel is taken", {{Put(), 0.6, true}, {Pick(), 0.3, true}}, Put(), 1.0, 1},
        {"a finished copy does not count", {{Pick(), 0.99, false}, {Put(), 0.5, true}}, Pick(), 1.0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(limit.Choose(c.voices, c.clip, c.now), c.expected) << c.what;
}

TEST(PeakLimiter, HoldsPeaksUnderTheCeilingAndComesBackAfterwards) {
    PeakLimiter limiter(0.85f, 1.5f);
    std::vector<short> quiet(512, 8000), loud(512, 32767);
    loud[7] = -32767;
    limiter.Process(quiet.data(), 512);
    EXPECT_EQ(quiet[0], 8000) << "a quiet buffer is left alone";
    limiter.Process(loud.data(), 512);
    int peak = 0;
    for (short s : loud) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // 0.85 of 32767 is about 27851.95, cut to 27851; the extra one leaves room for rounding.
    EXPECT_LE(peak, static_cast<int>(0.85f * 32767.0f) + 1);
    EXPECT_GT(peak, static_cast<int>(0.84f * 32767.0f)) << "and no lower than it needs";
    for (int i = 0; i < 4; ++i) {
        std::vector<short> after(512, 8000);
        limiter.Process(after.data(), 512);
    }
    EXPECT_FLOAT_EQ(limiter.gain(), 1.0f) << "the gain recovers once the mix is quiet";
}

}  // namespace
}  // namespace sw
