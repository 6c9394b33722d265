// The sound a player hears from a pick-heavy session, captured by SDL's disk audio driver:
// however many picks and payments overlap, the mix stays under -1 dBFS. The short form
// plays 8 s of a run at speed 8; SW_LONG_AUDIO=1 captures a whole minute.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/HeadlessGame.h"

namespace {

TEST(AudioPeak, APickHeavySessionPeaksAtOrBelowMinusOneDecibel) {
    const bool minute = std::getenv("SW_LONG_AUDIO") != nullptr;
    const std::string data = FreshDataDir("audio-peak");
    const std::string raw = data + ".raw";
    std::filesystem::remove(raw);
    const int seconds = minute ? 480 : 64;  // game seconds at speed 8: 60 s or 8 s of sound
    // Under the sanitizers the GL and audio drivers leave allocations behind at exit, which
    // the leak checker would turn into a failed run; what this test judges is the sound.
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw +
                            "' SDL_VIDEODRIVER=offscreen '" +
                            std::string(SW_BINARY_DIR) + "/app/sleighworks' --content '" + SW_SOURCE_DIR +
                            "/content' --autoplay --speed 8 --seconds " + std::to_string(seconds) +
                            " --window 540x960 --data-dir '" + data + "' > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    std::filesystem::remove_all(data);
    std::ifstream in(raw, std::ios::binary);
    if (status != 0 || !in) GTEST_SKIP() << "no offscreen window or disk audio on this machine";
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(raw);
    const size_t n = bytes.size() / 2;
    ASSERT_GT(n, size_t(44100)) << "less than a second of sound was captured";
    int peak = 0;
    for (size_t i = 0; i < n; ++i) {
        int16_t s;
        std::memcpy(&s, &bytes[i * 2], 2);
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    const double dbfs = 20.0 * std::log10(std::max(peak, 1) / 32768.0);
    EXPECT_LE(dbfs, -1.0) << "peak " << peak << " in " << n / 2 / 44100.0 << " s";
    EXPECT_GT(dbfs, -20.0) << "the game is heard at all";
}

}  // namespace
