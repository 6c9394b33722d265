#pragma once
// Sets up a world with its services, loads the first scene and runs frames, headless
// (fixed frame time, no window, no audio device) or in an SDL window.
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/RunHooks.h"
#include "engine/core/World.h"

union SDL_Event;

namespace sw {

class InputReplay;
class InputRecorder;

// What the program running on the engine is called and where its files are; the
// application fills it in at start-up.
struct AppIdentity {
    std::string productName = "Game";    // the window's title
    std::string dataDirName = "game";    // the folder of saved data under the user's data home
    std::string contentVariable;         // an environment variable that may name the content folder
    std::vector<std::string> contentDirs;   // tried in order: the first holding a build.json wins
    std::vector<std::string> generatedDirs; // files the build makes for the content (music), after it
    std::vector<std::string> scenarioDirs;  // <dir>/<group>/scenes/ are searched by --scene
};

struct EngineOptions {
    AppIdentity app;
    std::string dataDir;       // empty: $XDG_DATA_HOME/<dataDirName> or ~/.local/share/<dataDirName>
    std::string contentDir;    // empty: found through the identity (FindContentDir), else ./content
    bool headless = false;
    long frames = -1;          // stop after this many frames (-1: run until closed)
    double seconds = -1.0;     // or after this much game time
    std::string scene;         // start this scene instead of the boot scene
    bool autoplay = false;
    std::string autoplayPace = "fast";  // how the program's own player plays: "fast" or "person"
    std::string inputScript;   // finger and key input replayed from this file
    std::string recordScript;  // the window's finger and key input written to this file
    float speed = 1.0f;        // how much faster than real time the game plays
    std::string screenshot;    // PNG of the last frame, written at exit
    std::string report;        // JSON report, written at exit
    // The measured frame cost, written at exit to this file instead of the report, so the
    // report holds only what the input and the data decide (two runs compare byte for byte).
    std::string timing;
    int windowWidth = 540, windowHeight = 960;
    float headlessFrameSeconds = 1.0f / 60.0f;
};

// SDL's event filter for the app's life on a phone. Going to the background may be the
// last chance to run, so the world is told (behaviours save, the store commits) before
// the filter returns; the event still reaches the queue for the input state.
// `userdata` is the World.
int AppEventFilter(void* userdata, SDL_Event* e);

class Engine : public RunHooks {
public:
    explicit Engine(EngineOptions options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Opens the store, content, input, audio and rendering; false when that failed.
    bool Init();
    // Loads the first scene and runs until the frames run out, the window closes or a
    // quit signal (SIGTERM, SIGINT, SIGHUP) arrives. Returns the process exit status: 0,
    // or 1 when content failed to load, progress could not be saved, another game holds
    // the data folder, or the screenshot or report could not be written.
    int Run();

    World& world() { return *world_; }
    // What --report writes: frames, frame cost (unless --timing takes it), render counts,
    // the game's keys, errors.
    nlohmann::json Report() const;
    const EngineOptions& options() const { return options_; }
    bool autoplay() const override { return options_.autoplay; }
    std::string autoplayPace() const override { return options_.autoplayPace; }

    // One step of the world plays at most this many times faster than real time (a step
    // of 1/60 s then covers 0.13 game seconds): game code reacts once per step, so a
    // longer step walks the player past a hand-over spot before anything can stop it
    // and spends a rate-limited routine's time in one go. A faster --speed runs several
    // such steps per frame, so every speed from this one up plays the very same game.
    static constexpr float kMaxStepSpeed = 8.0f;
    // Steps one frame may run; a --speed beyond kMaxStepSpeed times this is played at
    // that speed (said once at start-up).
    static constexpr int kMaxStepsPerFrame = 16;

    // Installs the quit-signal handlers now, before anything else of a program runs, so a
    // signal that comes before the engine starts still quits as a closed window does.
    static void CatchQuitSignals();
    static std::string DefaultDataDir(const AppIdentity& app);
    static std::string FindContentDir(const AppIdentity& app);

private:
    bool LoadFirstScene();
    void RunFrames();
    // One frame: input, the world's step, the picture; false when the run should end.
    bool StepFrame();
    bool PumpEvents();
    bool OutOfTime() const;
    // Quits the world and writes what was asked for; false when something was not saved
    // or not written.
    bool Finish();
    bool WriteReport();
    nlohmann::json FrameCost() const;

    EngineOptions options_;
    std::unique_ptr<World> world_;
    struct Platform;
    std::unique_ptr<Platform> platform_;
    void RecordFrameCost(double us);
    static constexpr size_t kRecentCosts = 1 << 16;
    std::vector<double> recentCosts_;
    double costSum_ = 0.0, costMax_ = 0.0;
    uint64_t costFrames_ = 0;
    bool quit_ = false;
    long frame_ = 0;
    double stepsPerFrame_ = 1.0;  // world steps per frame, on average (see kMaxStepSpeed)
    double stepsOwed_ = 0.0;      // the fraction of a step carried to the next frame
    bool realTime_ = false;
    std::chrono::steady_clock::time_point lastFrame_;
    std::chrono::steady_clock::time_point lastPersist_;  // web: when the save last went to storage
    int displayHz_ = 0;  // 0: unknown
    struct Signals;
    std::unique_ptr<Signals> signals_;
    bool contentFailed_ = false;
    std::unique_ptr<InputReplay> replay_;
    std::unique_ptr<InputRecorder> recorder_;
};

}  // namespace sw
