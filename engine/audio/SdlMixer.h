#pragma once
// The mixer on the audio device, through SDL2_mixer. Channel 0 carries music, then one
// block of channels for sources and one for one-shots. When the device cannot be opened
// (no sound card, unknown driver) it logs one warning and stays silent: the game never
// fails for want of sound. Use one per process.
// The mix keeps headroom: effects and music play below the volume asked for, the same
// effect never stacks more than a few copies, and a limiter after the mix holds its peaks
// under full scale.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/audio/VoiceLimit.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace sw {

class SdlMixer final : public Mixer {
public:
    explicit SdlMixer(int sourceChannels = 16, int oneShotChannels = 16);
    ~SdlMixer() override;
    SdlMixer(const SdlMixer&) = delete;
    SdlMixer& operator=(const SdlMixer&) = delete;

    bool IsSilent() const { return !open_; }

    void PlayMusic(const AudioClip& clip, bool loop, float volume) override;
    void PlayMusicFile(const std::string& file, bool loop, float volume) override;
    void FilesArrived() override;
    void SetMusicVolume(float volume) override;
    void StopMusic() override;
    bool IsMusicPlaying() const override;
    int PlayOneShot(const AudioClip& clip, float volume) override;
    void Play(int sourceId, const AudioClip& clip, float volume, bool loop) override;
    void Stop(int sourceId) override;
    void SetVolume(int sourceId, float volume) override;
    bool IsPlaying(int sourceId) const override;
    void SetMasterVolume(float volume) override;
    bool PlaysAloud() const override { return open_; }

private:
    // A clip converted to the device format. It keeps the clip's samples alive, so the key
    // (their address) cannot be reused by another clip while the entry exists.
    struct Converted {
        std::shared_ptr<const std::vector<int16_t>> source;
        std::vector<uint8_t> data;
        Mix_Chunk* chunk = nullptr;
    };
    Mix_Chunk* ChunkFor(const AudioClip& clip);
    int SourceChannel(int sourceId) const;

    bool open_ = false;
    _Mix_Music* stream_ = nullptr;  // the streamed music, if any
    // Music asked for whose file was not there, tried again when files arrive (at the
    // music volume of that moment).
    struct WaitingMusic {
        std::string file;
        bool loop = false;
    };
    std::optional<WaitingMusic> waitingMusic_;
    float musicVolume_ = 1.0f;
    int deviceRate_ = 0;
    int deviceChannels_ = 0;
    uint16_t deviceFormat_ = 0;
    int firstOneShot_ = 0;
    int lastOneShot_ = 0;
    bool warnedBusy_ = false;
    std::vector<Voice> voices_;  // per one-shot channel (index 0 = firstOneShot_)
    VoiceLimit voiceLimit_;
    PeakLimiter limiter_;
    static void PostMix(void* self, uint8_t* stream, int bytes);
    std::unordered_map<const std::vector<int16_t>*, Converted> converted_;
    std::vector<int> channelSource_;  // source id per source channel (index 0 = channel 1)
};

}  // namespace sw
