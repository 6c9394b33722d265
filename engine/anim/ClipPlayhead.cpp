#include "engine/anim/ClipPlayhead.h"

#include <algorithm>
#include <cmath>

namespace sw {

void ClipPlayhead::Start(const AnimationClip* clip, bool loop, double time) {
    clip_ = clip;
    loop_ = loop;
    time_ = loop_ ? time : std::clamp(time, 0.0, LengthOf(clip_));
    ++generation_;
}

void ClipPlayhead::Stop() {
    clip_ = nullptr;
    time_ = 0.0;
    ++generation_;
}

double ClipPlayhead::LengthOf(const AnimationClip* clip) {
    // A clip with no length (a pose) is held for one second so that normalized time and
    // exit times still move, and a loop of it cannot spin forever.
    return clip && clip->length > 0.0f ? clip->length : 1.0;
}

float ClipPlayhead::LocalTime() const {
    const double length = LengthOf(clip_);
    double t = time_;
    if (loop_) {
        t = std::fmod(t, length);
        if (t < 0.0) t += length;
    }
    const double clipLength = clip_ ? clip_->length : 0.0;
    return static_cast<float>(std::clamp(t, 0.0, clipLength));
}

bool ClipPlayhead::Advance(double delta, AnimationEventSink& sink) {
    if (delta == 0.0) return true;
    const double t0 = time_;
    const double raw = t0 + delta;
    // Time moves before any event runs: a handler that throws cannot make the same events
    // fire again next step, and one that restarts the playhead keeps its own time.
    if (loop_) {
        time_ = raw;
        return FireLooping(t0, raw, sink);
    }
    const double length = LengthOf(clip_);
    const double t1 = std::clamp(raw, 0.0, length);
    time_ = t1;
    if (t1 == t0) return true;
    // The clip's end (or start, backwards) belongs to the step that reaches it, once.
    const bool includeEnd = delta > 0.0 ? raw >= length : raw <= 0.0;
    return FireRange(t0, t1, delta > 0.0, includeEnd, sink);
}

bool ClipPlayhead::FireRange(double from, double to, bool forward, bool includeEnd, AnimationEventSink& sink) {
    if (!clip_ || clip_->events.empty()) return true;
    const uint32_t generation = generation_;
    const auto& events = clip_->events;
    if (forward) {
        for (const AnimationEvent& e : events) {
            const double t = e.time;
            if (t < from) continue;
            if (t > to || (t == to && !includeEnd)) break;
            sink.OnAnimationEvent(e);
            if (generation != generation_) return false;
        }
    } else {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            const double t = it->time;
            if (t > from) continue;
            if (t < to || (t == to && !includeEnd)) break;
            sink.OnAnimationEvent(*it);
            if (generation != generation_) return false;
        }
    }
    return true;
}

bool ClipPlayhead::FireLooping(double t0, double t1, AnimationEventSink& sink) {
    if (!clip_ || clip_->events.empty()) return true;
    // Events sit at e + k * length on the unwrapped timeline. Steps cover it as [t0, t1)
    // going forward ((t1, t0] backwards) and meet exactly, so each position is crossed by
    // one step only: once per loop, whatever the frame rate.
    const double length = LengthOf(clip_);
    const uint32_t generation = generation_;
    const auto& events = clip_->events;
    const bool forward = t1 > t0;
    const double lo = forward ? t0 : t1;
    const double hi = forward ? t1 : t0;
    long long kFirst = static_cast<long long>(std::floor(lo / length)) - 1;  // an event at e == length
    long long kLast = static_cast<long long>(std::floor(hi / length));
    // Playing forward from the start, there is no loop before the first: an event at the
    // clip's end fires at the end of loop 0, not at time 0.
    if (forward && t0 >= 0.0) kFirst = std::max(kFirst, 0LL);
    if (kLast - kFirst > kMaxLoopsPerAdvance) {
        if (forward)
            kFirst = kLast - kMaxLoopsPerAdvance;
        else
            kLast = kFirst + kMaxLoopsPerAdvance;
    }
    auto fire = [&](const AnimationEvent& e, long long k) {
        const double p = static_cast<double>(e.time) + static_cast<double>(k) * length;
        const bool inside = forward ? (p >= t0 && p < t1) : (p <= t0 && p > t1);
        if (!inside) return true;
        sink.OnAnimationEvent(e);
        return generation == generation_;
    };
    if (forward) {
        for (long long k = kFirst; k <= kLast; ++k)
            for (const AnimationEvent& e : events)
                if (!fire(e, k)) return false;
    } else {
        for (long long k = kLast; k >= kFirst; --k)
            for (auto it = events.rbegin(); it != events.rend(); ++it)
                if (!fire(*it, k)) return false;
    }
    return true;
}

void ClipPlayhead::Sample(const TrackPaths& paths, const std::vector<std::string>& pathNames,
                          std::vector<AnimatedValue>& out) const {
    if (!clip_) return;
    const float t = LocalTime();
    for (size_t i = 0; i < clip_->tracks.size(); ++i) {
        const AnimationTrack& track = clip_->tracks[i];
        AnimatedValue v;
        v.pathIndex = paths[i];
        v.path = pathNames[paths[i]];
        v.property = track.property;
        v.axisMask = track.axisMask;
        v.track = &track;
        if (track.property == TrackProperty::Active) {
            v.active = track.curves[0].EvaluateStep(t) > 0.5f;
        } else if (track.property == TrackProperty::Field) {
            for (int c = 0; c < 4; ++c)
                if (track.axisMask & (1u << c)) v.channels[c] = track.curves[size_t(c)].Evaluate(t);
        } else {
            for (int axis = 0; axis < 3; ++axis)
                if (track.axisMask & (1u << axis)) v.value[axis] = track.curves[axis].Evaluate(t);
        }
        out.push_back(v);
    }
}

}  // namespace sw
