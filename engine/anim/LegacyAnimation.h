#pragma once
// A simple clip player: a set of named clips, one of them the default, played one at a
// time on request. Same events and sampled output as the animator.
#include "engine/anim/ClipPlayhead.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

class LegacyAnimation {
public:
    // Adds a clip under `name` (the clip's own name when empty). The first clip added is
    // the default until SetDefaultClip says otherwise. Replaces a clip of the same name.
    void AddClip(std::shared_ptr<const AnimationClip> clip, std::string name = "");
    void SetDefaultClip(std::string_view name);  // throws for an unknown name
    std::string_view DefaultClip() const;
    bool HasClip(std::string_view name) const { return Find(name) >= 0; }

    // Plays the default clip from its start; false (and nothing plays) when there is none.
    bool Play();
    // Plays the named clip from its start, even if it is already playing. Throws if unknown.
    void Play(std::string_view name);
    void Stop();

    bool IsPlaying() const { return current_ >= 0; }
    bool IsPlaying(std::string_view name) const;
    std::string_view CurrentClip() const;  // "" when stopped
    float Time() const { return static_cast<float>(head_.Time()); }

    void SetSpeed(float speed) { speed_ = speed; }
    float Speed() const { return speed_; }

    // Advances the playing clip, fires the events crossed and samples it into Output().
    // A clip that does not loop is sampled at its end once, then stops. Stopped: no output.
    void Update(float dt, AnimationEventSink& events);

    const std::vector<AnimatedValue>& Output() const { return output_; }
    const std::vector<std::string>& Paths() const { return paths_; }

private:
    struct Entry {
        std::string name;
        std::shared_ptr<const AnimationClip> clip;
        TrackPaths trackPaths;
    };

    int Find(std::string_view name) const;
    void Start(int index);

    std::vector<Entry> clips_;
    int default_ = -1;
    int current_ = -1;
    ClipPlayhead head_;
    std::vector<std::string> paths_;
    std::vector<AnimatedValue> output_;
    float speed_ = 1.0f;
};

}  // namespace sw
