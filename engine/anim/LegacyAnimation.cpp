/*
 * Plays one named clip at a time and writes its sampled values to output_. AddClip translates each
 * track's path into an index into paths_, a table shared by all clips, and Update passes both to
 * the playhead when it samples. default_ and current_ are indices into clips_, with -1 for none,
 * and clips are replaced in place but not removed, so those indices stay valid.
 */
#include "engine/anim/LegacyAnimation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace sw {

void LegacyAnimation::AddClip(std::shared_ptr<const AnimationClip> clip, std::string name) {
    if (!clip) throw std::invalid_argument("LegacyAnimation::AddClip: null clip");
    if (name.empty()) name = clip->name;
    if (name.empty()) throw std::invalid_argument("LegacyAnimation::AddClip: the clip needs a name");

    Entry entry{std::move(name), std::move(clip), {}};
    for (const AnimationTrack& track : entry.clip->tracks) {
        // With a first clip on "body" and "arm" and a second on "arm" and "leg", the second gets
        // indices 1 and 2. Paths are only appended, so indices stored for earlier clips keep their
        // meaning.
        auto it = std::find(paths_.begin(), paths_.end(), track.path);
        if (it == paths_.end()) it = paths_.insert(paths_.end(), track.path);
        entry.trackPaths.push_back(static_cast<uint32_t>(it - paths_.begin()));
    }
    output_.reserve(std::max(output_.capacity(), entry.clip->tracks.size()));

    const int existing = Find(entry.name);
    if (existing >= 0) {
        if (existing == current_) Stop();  // the playhead points into the clip being replaced
        clips_[static_cast<size_t>(existing)] = std::move(entry);
    } else {
        clips_.push_back(std::move(entry));
        if (default_ < 0) default_ = 0;
    }
}

int LegacyAnimation::Find(std::string_view name) const {
    for (size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].name == name) return static_cast<int>(i);
    return -1;
}

void LegacyAnimation::SetDefaultClip(std::string_view name) {
    const int index = Find(name);
    if (index < 0) throw std::runtime_error("animation has no clip '" + std::string(name) + "'");
    default_ = index;
}

// The view points into the entry's name, so do not hold it across AddClip, which can move or
// replace entries.
std::string_view LegacyAnimation::DefaultClip() const {
    return default_ >= 0 ? std::string_view(clips_[static_cast<size_t>(default_)].name) : std::string_view();
}

bool LegacyAnimation::Play() {
    if (default_ < 0) return false;
    Start(default_);
    return true;
}

void LegacyAnimation::Play(std::string_view name) {
    const int index = Find(name);
    if (index < 0) throw std::runtime_error("animation has no clip '" + std::string(name) + "'");
    Start(index);
}

void LegacyAnimation::Start(int index) {
    current_ = index;
    // The playhead is given a raw pointer; the shared_ptr in clips_ is what keeps the clip alive
    // meanwhile.
    const AnimationClip* clip = clips_[static_cast<size_t>(index)].clip.get();
    head_.Start(clip, clip->loop, 0.0);
}

void LegacyAnimation::Stop() {
    current_ = -1;
    head_.Stop();
    output_.clear();
}

bool LegacyAnimation::IsPlaying(std::string_view name) const {
    return current_ >= 0 && clips_[static_cast<size_t>(current_)].name == name;
}

std::string_view LegacyAnimation::CurrentClip() const {
    return current_ >= 0 ? std::string_view(clips_[static_cast<size_t>(current_)].name) : std::string_view();
}

void LegacyAnimation::Update(float dt, AnimationEventSink& events) {
    output_.clear();
    if (current_ < 0) return;
    // A NaN or infinite step counts as zero, so the current pose is still sampled but time does
    // not move.
    if (!std::isfinite(dt)) dt = 0.0f;
    const double delta = static_cast<double>(dt) * speed_;
    // False when an event handler played another clip or stopped: sample what it chose.
    head_.Advance(delta, events);
    if (current_ < 0) return;
    head_.Sample(clips_[static_cast<size_t>(current_)].trackPaths, paths_, output_);
    if (head_.ReachedEnd() && delta > 0.0) {
        // Stop() is not used here because it would clear output_, and the final pose just sampled
        // must stay readable until the next Update.
        current_ = -1;
        head_.Stop();
    }
}

}  // namespace sw
