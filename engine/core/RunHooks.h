#pragma once
// What a program running on the engine hooks into a run: a call before every step of the
// world and keys of its own in the run report. The shell that runs the frames is one, so
// a program's set-up code is handed this and never sees the shell itself.
#include <functional>
#include <string>
#include <nlohmann/json_fwd.hpp>

namespace sw {

class World;

class RunHooks {
public:
    virtual ~RunHooks() = default;

    // Whether the run hands the finger to the program's own player (--autoplay).
    virtual bool autoplay() const = 0;
    // How that player plays (--autoplay-pace): "fast" wastes no step, "person" takes a
    // person's time over each decision.
    virtual std::string autoplayPace() const { return "fast"; }

    // Called before every step of the world (scripted input, autoplay): once per frame,
    // or once per step when a fast --speed runs several steps in one frame.
    std::function<void(World&)> beforeFrame;
    // Adds the program's keys to the report.
    std::function<void(World&, nlohmann::json&)> reportExtras;
    // Runs after the services exist and before the first scene loads.
    std::function<void(World&)> afterInit;
};

}  // namespace sw
