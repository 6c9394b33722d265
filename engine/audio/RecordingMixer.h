#pragma once
// A silent mixer that records every play, for headless runs and tests. Its clock is set
// by whoever steps the game, so records carry the frame and time they were made in, and a
// non-looping sound counts as playing until its clip's length has passed.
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
    void SetClock(long long frame, double time);

    void PlayMusic(const AudioClip& clip, bool loop, float volume) override;
    void StopMusic() override;
    bool IsMusicPlaying() const override;
    int PlayOneShot(const AudioClip& clip, float volume) override;
    void Play(int sourceId, const AudioClip& clip, float volume, bool loop) override;
    void Stop(int sourceId) override;
    void SetVolume(int sourceId, float volume) override;
    bool IsPlaying(int sourceId) const override;
    void SetMasterVolume(float volume) override { masterVolume_ = ClampVolume(volume); }

    const std::vector<PlayRecord>& Plays() const { return plays_; }
    void ClearPlays() { plays_.clear(); }
    float MasterVolume() const { return masterVolume_; }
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

    long long frame_ = 0;
    double time_ = 0.0;
    float masterVolume_ = 1.0f;
    std::vector<PlayRecord> plays_;
    std::map<int, Playing> sources_;
    Playing music_;
    bool musicOn_ = false;
    int nextOneShot_ = 0;
};

}  // namespace sw
