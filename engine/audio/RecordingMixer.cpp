/*
 * Stands in for an audible mixer by logging plays and working out from the clock what would still
 * be sounding. Record and Keep stamp each play with the frame and time last given to SetClock, so
 * the clock must be set before the plays it should date. The log is separate from the live state
 * in music_ and sources_: stopping a sound changes the latter and leaves its record.
 */
#include "engine/audio/RecordingMixer.h"

#include <utility>

namespace sw {

namespace {
// Channel numbers handed out for one-shots cycle like a real mixer's effect channels.
constexpr int kOneShotChannels = 16;
}  // namespace

void RecordingMixer::SetClock(long long frame, double time) {
    frame_ = frame;
    time_ = time;
}

RecordingMixer::Playing RecordingMixer::Record(const AudioClip& clip, float volume, PlayKind kind, bool loop,
                                               int sourceId) {
    const float v = ClampVolume(volume);
    Keep({clip.name, v, kind, loop, sourceId, frame_, time_});
    // An empty clip is logged with the loop flag as asked, but its live state does not loop and
    // has zero length, so it is never audible.
    return {time_, clip.Length(), loop && !clip.Empty(), v};
}

// The play that finds 8192 records first drops the oldest 4096, leaving 4097 once it is added. The
// vector therefore stays within the room reserved at construction.
void RecordingMixer::Keep(PlayRecord&& play) {
    // Dropping the older half at once keeps the cost per play constant.
    if (plays_.size() >= 2 * kKeptPlays) plays_.erase(plays_.begin(), plays_.begin() + kKeptPlays);
    plays_.push_back(std::move(play));
    ++totalPlays_;
}

void RecordingMixer::PlayMusic(const AudioClip& clip, bool loop, float volume) {
    music_ = Record(clip, volume, PlayKind::Music, loop, -1);
    musicOn_ = true;
}

void RecordingMixer::PlayMusicFile(const std::string& file, bool loop, float volume) {
    Keep({file, ClampVolume(volume), PlayKind::Music, loop, -1, frame_, time_});
    // The file's length is not known here, so the state is marked as looping whatever was asked,
    // and it stays audible until StopMusic.
    music_ = {time_, 0.0, true, ClampVolume(volume)};
    musicOn_ = true;
}

void RecordingMixer::StopMusic() { musicOn_ = false; }

bool RecordingMixer::IsMusicPlaying() const { return musicOn_ && music_.Audible(time_); }

int RecordingMixer::PlayOneShot(const AudioClip& clip, float volume) {
    Record(clip, volume, PlayKind::OneShot, false, -1);
    // An empty clip is still recorded, but it uses up no channel number. The others run from 0 to
    // 15 and start over.
    if (clip.Empty()) return -1;
    const int channel = nextOneShot_;
    nextOneShot_ = (nextOneShot_ + 1) % kOneShotChannels;
    return channel;
}

void RecordingMixer::Play(int sourceId, const AudioClip& clip, float volume, bool loop) {
    sources_[sourceId] = Record(clip, volume, PlayKind::Source, loop, sourceId);
}

void RecordingMixer::Stop(int sourceId) { sources_.erase(sourceId); }

void RecordingMixer::SetVolume(int sourceId, float volume) {
    auto it = sources_.find(sourceId);
    if (it != sources_.end()) it->second.volume = ClampVolume(volume);
}

bool RecordingMixer::IsPlaying(int sourceId) const {
    auto it = sources_.find(sourceId);
    return it != sources_.end() && it->second.Audible(time_);
}

float RecordingMixer::SourceVolume(int sourceId) const {
    // The IsPlaying test also guarantees that at() finds an entry and does not throw.
    return IsPlaying(sourceId) ? sources_.at(sourceId).volume : -1.0f;
}

}  // namespace sw
