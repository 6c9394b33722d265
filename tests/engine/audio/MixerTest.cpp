#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/audio/RecordingMixer.h"
#include "engine/audio/SdlMixer.h"
#include "engine/core/Log.h"
#include "game/presentation/PlayMusic.h"

namespace sw {
namespace {

// A mono ramp that climbs from -5000 to 4900 in steps of 100 and starts over every 100 samples.
// The length is cut to whole samples.
AudioClip Tone(const std::string& name, float seconds) {
    std::vector<int16_t> samples(static_cast<size_t>(seconds * kAudioSampleRate));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i % 100) * 100 - 5000);
    return AudioClip::FromSamples(name, 1, std::move(samples));
}

// Volumes are held to 0 to 1 before they are recorded, so 2.0 comes back as 1 and -1.0 as 0. The
// stamp is whatever SetClock last set: the music and the one-shot share frame 3, the source play
// gets frame 4.
TEST(RecordingMixer, RecordsEveryPlayWithItsStamp) {
    RecordingMixer mixer;
    const AudioClip pick = Tone("pick", 0.1f), music = Tone("music", 2.0f);
    mixer.SetClock(3, 0.05);
    mixer.PlayMusic(music, true, 0.4f);
    EXPECT_GE(mixer.PlayOneShot(pick, 2.0f), 0);
    mixer.SetClock(4, 0.0667);
    mixer.Play(7, pick, -1.0f, false);

    const auto& plays = mixer.Plays();
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(plays[0].clip, "music");
    EXPECT_EQ(plays[0].kind, PlayKind::Music);
    EXPECT_TRUE(plays[0].loop);
    EXPECT_FLOAT_EQ(plays[0].volume, 0.4f);
    EXPECT_EQ(plays[0].frame, 3);
    EXPECT_EQ(plays[1].kind, PlayKind::OneShot);
    EXPECT_FLOAT_EQ(plays[1].volume, 1.0f);  // clamped
    EXPECT_EQ(plays[2].kind, PlayKind::Source);
    EXPECT_EQ(plays[2].sourceId, 7);
    EXPECT_FLOAT_EQ(plays[2].volume, 0.0f);
    EXPECT_EQ(plays[2].frame, 4);
    EXPECT_DOUBLE_EQ(plays[2].time, 0.0667);
}

TEST(RecordingMixer, KeepsABoundedWindowOfTheLatestPlays) {
    RecordingMixer mixer;
    const AudioClip pick = Tone("pick", 0.01f);
    const long long n = 5 * RecordingMixer::kKeptPlays + 17;
    const size_t room = mixer.Plays().capacity();
    for (long long i = 0; i < n; ++i) {
        mixer.SetClock(i, 0.0);
        mixer.PlayOneShot(pick, 1.0f);
    }
    EXPECT_EQ(mixer.TotalPlays(), static_cast<uint64_t>(n));
    const auto& plays = mixer.Plays();
    // The list may grow past kKeptPlays but has to be trimmed before it holds twice as many, while
    // TotalPlays goes on counting the dropped ones.
    EXPECT_GE(plays.size(), RecordingMixer::kKeptPlays);
    EXPECT_LT(plays.size(), 2 * RecordingMixer::kKeptPlays);
    EXPECT_EQ(plays.capacity(), room) << "the window's room is taken once, not regrown in play";
    EXPECT_EQ(plays.back().frame, n - 1);
    // Play i carries frame i, so with s plays left the last is n - 1 and the first must be n - s.
    // A play lost or kept out of order in trimming would shift one of the two.
    EXPECT_EQ(plays.front().frame, n - static_cast<long long>(plays.size())) << "the window has no gaps";
}

TEST(RecordingMixer, SoundsPlayForTheirLengthUnlessLoopedOrStopped) {
    RecordingMixer mixer;
    const AudioClip clip = Tone("hum", 0.5f);
    mixer.SetClock(0, 0.0);
    mixer.Play(1, clip, 0.5f, false);
    mixer.Play(2, clip, 0.5f, true);
    mixer.PlayMusic(clip, false, 1.0f);
    mixer.SetVolume(1, 0.25f);
    EXPECT_FLOAT_EQ(mixer.SourceVolume(1), 0.25f);
    EXPECT_TRUE(mixer.IsPlaying(1));
    EXPECT_TRUE(mixer.IsMusicPlaying());

    // One second is past the end of the 0.5 s clip, so the unlooped source and the music have run
    // out, and the looped source goes on until Stop.
    mixer.SetClock(60, 1.0);
    EXPECT_FALSE(mixer.IsPlaying(1));
    EXPECT_FALSE(mixer.IsMusicPlaying());
    EXPECT_TRUE(mixer.IsPlaying(2));
    mixer.Stop(2);
    EXPECT_FALSE(mixer.IsPlaying(2));
    EXPECT_FALSE(mixer.IsPlaying(99));

    // A clip that failed to load is recorded but never plays.
    EXPECT_EQ(mixer.PlayOneShot(AudioClip{}, 1.0f), -1);
    mixer.Play(3, AudioClip{}, 1.0f, true);
    EXPECT_FALSE(mixer.IsPlaying(3));
    // Three plays from the first half and two of empty clips; SetVolume and Stop add no entry.
    EXPECT_EQ(mixer.Plays().size(), 5u);
}

// Each test calls UseDriver before it builds a mixer, as the variable has no effect on one already
// open. TearDown clears it so that the choice does not leak into the next test, and the log
// capture is a member so that it is running before the mixer's first message.
class SdlMixerTest : public testing::Test {
protected:
    void UseDriver(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
    ScopedLogCapture log;
};

TEST_F(SdlMixerTest, DummyDevicePlaysWithoutFailing) {
    UseDriver("dummy");
    SdlMixer mixer(2, 2);
    ASSERT_FALSE(mixer.IsSilent());
    EXPECT_FALSE(log.Contains("audio:"));

    const AudioClip clip = Tone("hum", 2.0f);
    mixer.PlayMusic(clip, true, 0.5f);
    EXPECT_TRUE(mixer.IsMusicPlaying());
    mixer.Play(10, clip, 0.5f, true);
    mixer.Play(11, clip, 0.5f, false);
    EXPECT_TRUE(mixer.IsPlaying(10));
    EXPECT_TRUE(mixer.IsPlaying(11));
    mixer.SetVolume(10, 0.1f);
    mixer.Stop(10);
    EXPECT_FALSE(mixer.IsPlaying(10));
    EXPECT_TRUE(mixer.IsPlaying(11));

    // More one-shots than channels: the oldest gives way, none fails; the same clip again
    // right on top of itself is dropped.
    const AudioClip a = Tone("a", 1.0f), b = Tone("b", 1.0f), c = Tone("c", 1.0f);
    for (const AudioClip* one : {&a, &b, &c}) EXPECT_GE(mixer.PlayOneShot(*one, 0.3f), 0);
    EXPECT_EQ(mixer.PlayOneShot(c, 0.3f), -1);

    // Both source channels busy: a third source is dropped with one warning.
    mixer.Play(12, clip, 0.5f, true);
    mixer.Play(13, clip, 0.5f, true);
    mixer.Play(14, clip, 0.5f, true);
    EXPECT_FALSE(mixer.IsPlaying(13));
    EXPECT_EQ(log.Count("every source channel is busy"), 1u);

    mixer.StopMusic();
    EXPECT_FALSE(mixer.IsMusicPlaying());
    mixer.SetMasterVolume(0.5f);
}

TEST_F(SdlMixerTest, ClipMayBeDroppedWhilePlaying) {
    UseDriver("dummy");
    SdlMixer mixer;
    ASSERT_FALSE(mixer.IsSilent());
    {
        // The clip goes out of scope with two sounds still running, so the mixer itself has to
        // keep the samples alive.
        const AudioClip temporary = Tone("temporary", 1.0f);
        EXPECT_GE(mixer.PlayOneShot(temporary, 1.0f), 0);
        mixer.Play(1, temporary, 1.0f, true);
    }
    SDL_Delay(100);  // the device thread keeps mixing the samples meanwhile
    EXPECT_TRUE(mixer.IsPlaying(1));
}

TEST_F(SdlMixerTest, UnknownDriverFallsBackToSilence) {
    UseDriver("no_such_audio_driver");
    SdlMixer mixer;
    EXPECT_TRUE(mixer.IsSilent());
    EXPECT_EQ(log.Count("playing silently"), 1u);

    const AudioClip clip = Tone("hum", 0.5f);
    mixer.PlayMusic(clip, true, 1.0f);
    EXPECT_EQ(mixer.PlayOneShot(clip, 1.0f), -1);
    mixer.Play(1, clip, 1.0f, true);
    mixer.SetVolume(1, 0.5f);
    mixer.SetMasterVolume(0.5f);
    EXPECT_FALSE(mixer.IsPlaying(1));
    EXPECT_FALSE(mixer.IsMusicPlaying());
    mixer.Stop(1);
    mixer.StopMusic();
    // Counted after all the calls above: a silent mixer warns once, not at each sound it cannot
    // play.
    EXPECT_EQ(log.Count("audio:"), 1u);
}

// A minimal 8-bit mono WAV at 22050 Hz, so loading has to convert both rate and format.
void WriteWav(const std::string& path, size_t frames) {
    // WAV fields are little-endian, and these helpers write the value's bytes as they lie in
    // memory, which relies on a little-endian host.
    auto u32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream o(path, std::ios::binary);
    o.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, plus one byte a frame.
    u32(o, static_cast<uint32_t>(36 + frames));
    o.write("WAVEfmt ", 8);
    u32(o, 16);
    u16(o, 1);      // PCM
    u16(o, 1);      // mono
    u32(o, 22050);  // rate
    u32(o, 22050);  // bytes per second
    u16(o, 1);      // block align
    u16(o, 8);      // bits
    o.write("data", 4);
    u32(o, static_cast<uint32_t>(frames));
    // Samples of 8-bit WAV are unsigned around 128, so 200 and 56 are 72 above and below silence.
    // Widened to 16 bits that is about 72 * 256 = 18432, well over the peak of 10000 the loading
    // test asks for.
    for (size_t i = 0; i < frames; ++i) o.put(static_cast<char>(i % 2 ? 200 : 56));
}

TEST(LoadWav, ConvertsToClipFormatAndFailsSoftly) {
    // A folder of this process's own, so two runs at once never share the file.
    const auto dir = std::filesystem::temp_directory_path() / ("sw_audio_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "chime.wav").string();
    WriteWav(path, 11025);
    const AudioClip clip = LoadWav(path);
    // The file is gone before the clip is examined, so the samples must already be in memory.
    // 11025 frames at 22050 Hz last 0.5 s, and that length has to survive the change of rate.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(clip.name, "chime");
    EXPECT_EQ(clip.channels, 1);
    EXPECT_NEAR(clip.Length(), 0.5f, 0.01f);
    int peak = 0;
    for (int16_t s : *clip.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 10000);

    ScopedLogCapture log;
    const AudioClip missing = LoadWav("/nonexistent/missing.wav");
    EXPECT_TRUE(missing.Empty());
    EXPECT_EQ(missing.Length(), 0.0f);
    EXPECT_TRUE(log.Contains("cannot load WAV '/nonexistent/missing.wav'"));
}

// Long music streams from its file on the music channel; a file that is not there is
// silence with a warning until it arrives, and a later clip replaces the stream.
TEST_F(SdlMixerTest, MusicStreamsFromAFileAndAMissingOneIsSilent) {
    UseDriver("dummy");
    const auto dir = std::filesystem::temp_directory_path() / ("sw_stream_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    WriteWav((dir / "song.wav").string(), 22050);
    SdlMixer mixer;
    ASSERT_FALSE(mixer.IsSilent());
    mixer.SetFileRoot(dir.string());
    mixer.PlayMusicFile("song.wav", false, 0.4f);
    EXPECT_TRUE(mixer.IsMusicPlaying());
    mixer.SetMusicVolume(0.2f);
    mixer.PlayMusic(Tone("hum", 1.0f), false, 0.5f);  // a clip takes the channel over
    EXPECT_TRUE(mixer.IsMusicPlaying());
    mixer.StopMusic();
    EXPECT_FALSE(mixer.IsMusicPlaying());
    mixer.PlayMusicFile("nowhere.wav", true, 0.4f);
    EXPECT_FALSE(mixer.IsMusicPlaying());
    EXPECT_TRUE(log.Contains("cannot stream"));
    // A page fetches its music after the start: once the file is there it plays...
    WriteWav((dir / "nowhere.wav").string(), 22050);
    mixer.FilesArrived();
    EXPECT_TRUE(mixer.IsMusicPlaying());
    // ...but not when the game has stopped asking for it meanwhile.
    std::filesystem::remove(dir / "nowhere.wav");
    mixer.PlayMusicFile("nowhere.wav", true, 0.4f);
    mixer.StopMusic();
    WriteWav((dir / "nowhere.wav").string(), 22050);
    mixer.FilesArrived();
    EXPECT_FALSE(mixer.IsMusicPlaying());
    std::filesystem::remove_all(dir);
}

// A compressed copy beside the track is streamed first; one that does not decode is
// reported and the track itself plays.
TEST_F(SdlMixerTest, MusicPrefersTheCompressedCopyAndFallsBackToTheTrack) {
    UseDriver("dummy");
    const auto dir = std::filesystem::temp_directory_path() / ("sw_stream_copy_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    WriteWav((dir / "song.wav").string(), 22050);
    std::ofstream((dir / "song.ogg").string()) << "not a vorbis stream";
    SdlMixer mixer;
    ASSERT_FALSE(mixer.IsSilent());
    mixer.SetFileRoot(dir.string());
    mixer.PlayMusicFile("song.wav", true, 0.4f);
    // The call named song.wav, so a message about song.ogg shows that the copy was tried first.
    EXPECT_TRUE(log.Contains("cannot stream '" + (dir / "song.ogg").string() + "'"));
    EXPECT_TRUE(mixer.IsMusicPlaying());
    std::filesystem::remove_all(dir);
}

// A track the content folder lacks is streamed from the next root that holds it (the
// build tree's composed music); one that no root holds is reported under the first.
TEST_F(SdlMixerTest, MusicMissingFromTheContentFolderStreamsFromTheNextRoot) {
    UseDriver("dummy");
    const auto dir = std::filesystem::temp_directory_path() / ("sw_stream_roots_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "content");
    std::filesystem::create_directories(dir / "built");
    WriteWav((dir / "built" / "song.wav").string(), 22050);
    SdlMixer mixer;
    ASSERT_FALSE(mixer.IsSilent());
    mixer.SetFileRoot((dir / "content").string());
    mixer.AddFileRoot((dir / "built").string());
    mixer.PlayMusicFile("song.wav", true, 0.4f);
    EXPECT_TRUE(mixer.IsMusicPlaying());
    EXPECT_FALSE(log.Contains("cannot stream"));
    mixer.PlayMusicFile("other.wav", true, 0.4f);
    EXPECT_FALSE(mixer.IsMusicPlaying());
    EXPECT_TRUE(log.Contains("cannot stream '" + (dir / "content" / "other.wav").string() + "'"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sw
