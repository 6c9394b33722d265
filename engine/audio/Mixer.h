#pragma once
// What the game plays sound through: one music channel, one channel per playing source
// (looping or not, stoppable by its id) and fire-and-forget one-shots on mixed channels.
// Volumes are 0..1 and clamped to it.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace sw {

class Mixer {
public:
    virtual ~Mixer() = default;

    virtual void PlayMusic(const AudioClip& clip, bool loop, float volume) = 0;
    // Streams a sound file from disk on the music channel instead of holding its samples,
    // for music minutes long. `file` is relative to the file root. A file that cannot be
    // read gives silence and a warning.
    virtual void PlayMusicFile(const std::string& file, bool loop, float volume) = 0;
    // A file has arrived under the file root after the game started (a page fetches its
    // music after its first frame): music asked for and not found then plays now.
    virtual void FilesArrived() {}
    virtual void SetMusicVolume(float volume) = 0;
    virtual void StopMusic() = 0;
    virtual bool IsMusicPlaying() const = 0;

    // Returns the effect channel it plays on, or -1 when nothing plays (silence, no free channel).
    virtual int PlayOneShot(const AudioClip& clip, float volume) = 0;

    // A source plays one clip at a time; playing again replaces what it played.
    virtual void Play(int sourceId, const AudioClip& clip, float volume, bool loop) = 0;
    virtual void Stop(int sourceId) = 0;
    virtual void SetVolume(int sourceId, float volume) = 0;
    virtual bool IsPlaying(int sourceId) const = 0;

    // Scales every channel, music included (a settings slider, muting).
    virtual void SetMasterVolume(float volume) = 0;

    // Whether played clips reach a sound device. Clips for such a mixer are made ahead of
    // their first play; a silent or recording one can wait for it.
    virtual bool PlaysAloud() const { return false; }

    // Where streamed files are read from: the content folder, then folders of files the
    // build makes for it (the composed music), searched in that order.
    void SetFileRoot(std::string root) { fileRoots_.assign(1, std::move(root)); }
    void AddFileRoot(std::string root) { fileRoots_.push_back(std::move(root)); }
    const std::vector<std::string>& fileRoots() const { return fileRoots_; }

private:
    std::vector<std::string> fileRoots_;
};

inline float ClampVolume(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }  // NaN gives 0

}  // namespace sw
