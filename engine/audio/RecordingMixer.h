#pragma once
// A silent mixer that records what was played, for headless runs and tests. Its clock is
// set by whoever steps the game, so records carry the frame and time they were made in,
// and a non-looping sound counts as playing until its clip's length has passed. It keeps
// a window of the most recent plays, so a long run holds a fixed amount of memory.
#include <map>
#include <vector>

#include "engine/audio/Mixer.h"

namespace sw {

enum class PlayKind { OneShot, Music, Source };

struct PlayRecord {
    std::string clip;
    float volume = 0.0f;  // as clamped, before the master volume
    PlayKind kind = PlayKind::OneShot;
    bool loop = false;
    int sourceId = -1;  // Source plays only
    long long frame = 0;
    double time = 0.0;
};

class RecordingMixer final : public Mixer {
public:
    // The window's room is taken at once, so recording never reaches the heap in play.
    RecordingMixer() { plays_.reserve(2 * kKeptPlays); }

    void SetClock(long long frame, double time);

    void PlayMusic(const AudioClip& clip, bool loop, float volume) override;
    // Recorded as music named after the file; it counts as playing until stopped.
    void PlayMusicFile(const std::string& file, bool loop, float volume) override;
    void SetMusicVolume(float volume) override { music_.volume = ClampVolume(volume); }
    void StopMusic() override;
    bool IsMusicPlaying() const override;
    int PlayOneShot(const AudioClip& clip, float volume) override;
    void Play(int sourceId, const AudioClip& clip, float volume, bool loop) override;
    void Stop(int sourceId) override;
    void SetVolume(int sourceId, float volume) override;
    bool IsPlaying(int sourceId) const override;
    void SetMasterVolume(float volume) override { masterVolume_ = ClampVolume(volume); }

    // At least this many of the latest plays are kept (oldest first), never twice as many.
    static constexpr size_t kKeptPlays = 4096;
    const std::vector<PlayRecord>& Plays() const { return plays_; }
    // Every play since the start, including those that left the window.
    uint64_t TotalPlays() const { return totalPlays_; }
    void ClearPlays() { plays_.clear(); }
    // Current volume of a playing source, -1 when it plays nothing.
    float SourceVolume(int sourceId) const;

private:
    struct Playing {
        double start = 0.0;
        double length = 0.0;
        bool loop = false;
        float volume = 0.0f;
        bool Audible(double now) const { return loop || now < start + length; }
    };
    Playing Record(const AudioClip& clip, float volume, PlayKind kind, bool loop, int sourceId);
    void Keep(PlayRecord&& play);  // into the window of the latest plays

    long long frame_ = 0;
    double time_ = 0.0;
    float masterVolume_ = 1.0f;
    std::vector<PlayRecord> plays_;
    uint64_t totalPlays_ = 0;
    std::map<int, Playing> sources_;
    Playing music_;
    bool musicOn_ = false;
    int nextOneShot_ = 0;
};

}  // namespace sw
