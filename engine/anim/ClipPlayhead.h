#pragma once
// The play position in one clip: advances time, fires every event crossed (once per loop,
// however the frame times fall) and samples the tracks. Shared by the animator and the
// legacy player.
#include "engine/anim/AnimationOutput.h"

#include <cstdint>
#include <vector>

namespace sw {

// Maps a clip's track index to an index in the owning runtime's path table.
using TrackPaths = std::vector<uint32_t>;

class ClipPlayhead {
public:
    // Loops crossed in one advance beyond which earlier loops fire no events (a long
    // hitch must not stall the frame). Time still moves by the whole step.
    static constexpr int kMaxLoopsPerAdvance = 1000;

    // Starts `clip` (may be null: an empty clip of `timingLength` seconds) at `time` seconds.
    void Start(const AnimationClip* clip, bool loop, double time);
    void Stop();

    // Moves by `delta` clip seconds (negative plays backwards) and fires the events crossed,
    // in the order they are crossed. The sink should catch the errors of what it calls; if
    // it throws anyway, time has already moved and the step's remaining events are skipped. Returns false if an event handler restarted or stopped
    // this playhead; the handler's change then stands and the rest of the step is dropped.
    bool Advance(double delta, AnimationEventSink& sink);

    // Appends one value per track, sampled at the current time. No allocation when `out`
    // has enough capacity.
    void Sample(const TrackPaths& paths, const std::vector<std::string>& pathNames,
                std::vector<AnimatedValue>& out) const;

    const AnimationClip* Clip() const { return clip_; }
    bool Looping() const { return loop_; }
    // Seconds since the start of the clip; counts on across loops.
    double Time() const { return time_; }
    // Length used for timing: the clip's, or 1 s for no clip or a zero-length clip.
    static double LengthOf(const AnimationClip* clip);
    double TimingLength() const { return LengthOf(clip_); }
    double NormalizedTime() const { return time_ / TimingLength(); }
    // Position inside the clip that is sampled.
    float LocalTime() const;
    bool ReachedEnd() const { return !loop_ && time_ >= TimingLength(); }

private:
    // Fires the events at clip times in [from, to) (forward) or (to, from] (backward).
    bool FireRange(double from, double to, bool forward, bool includeEnd, AnimationEventSink& sink);
    bool FireLooping(double t0, double t1, AnimationEventSink& sink);

    const AnimationClip* clip_ = nullptr;
    bool loop_ = false;
    double time_ = 0.0;
    uint32_t generation_ = 0;  // changes on every Start/Stop, so Advance can see re-entry
};

}  // namespace sw
