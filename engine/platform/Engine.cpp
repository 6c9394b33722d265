#include "engine/platform/Engine.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/platform/WebPage.h"
#include "engine/platform/WebVibrator.h"
#endif

#include "engine/anim/AnimSystem.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/RecordingMixer.h"
#include "engine/audio/SdlMixer.h"
#include "engine/input/RecordingVibrator.h"
#include "engine/input/SdlVibrator.h"
#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputState.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/SdlWindow.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderRegistration.h"
#include "engine/render/RenderSystem.h"
#include "engine/store/StoreSystem.h"
#include "engine/ui/UiSystem.h"

namespace sw {

struct Engine::Platform {
    SdlWindow window;
    bool sdlVideo = false;
};

int AppEventFilter(void* userdata, SDL_Event* e) {
    auto* world = static_cast<World*>(userdata);
    switch (e->type) {
        case SDL_APP_WILLENTERBACKGROUND:
            world->NotifyPause(true);
            world->NotifyFocus(false);
            return 1;  // queued as well: the input state lets go of what is held
        case SDL_APP_TERMINATING:
            world->NotifyPause(true);
            world->NotifyFocus(false);
            return 0;
        case SDL_APP_DIDENTERFOREGROUND:
            world->NotifyPause(false);
            world->NotifyFocus(true);
            return 0;
        default:
            return 1;
    }
}

namespace {
// SIGTERM, SIGINT and SIGHUP end the game as a closed window does: the frame loop sees the
// flag and quits, so behaviours save and the report is written. A second one, of any of
// the three kinds, ends the process at once with that signal's default action.
volatile std::sig_atomic_t gQuitSignal = 0;
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void OnQuitSignal(int signal) {
    if (gQuitSignal != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    gQuitSignal = signal;
}

void InstallQuitHandlers(struct sigaction* previous) {
    struct sigaction sa = {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (size_t i = 0; i < std::size(kQuitSignals); ++i)
        sigaction(kQuitSignals[i], &sa, previous ? &previous[i] : nullptr);
}
}  // namespace

void Engine::CatchQuitSignals() { InstallQuitHandlers(nullptr); }

struct Engine::Signals {
    struct sigaction previous[std::size(kQuitSignals)] = {};
    // A signal that came before the engine started (CatchQuitSignals) is kept: the run
    // quits at its first frame, saved.
    Signals() { InstallQuitHandlers(previous); }
    ~Signals() {
        for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &previous[i], nullptr);
        gQuitSignal = 0;  // seen by this run; the next one starts afresh
    }
};

Engine::Engine(EngineOptions options) : options_(std::move(options)), platform_(std::make_unique<Platform>()) {}

Engine::~Engine() {
    world_.reset();  // scene objects go before the services and the window they use
    if (platform_->sdlVideo) {
        SDL_SetEventFilter(nullptr, nullptr);
        platform_->window.Destroy();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

std::string Engine::DefaultDataDir(const AppIdentity& app) {
#ifdef __EMSCRIPTEN__
    (void)app;
    return web::kSaveDir;
#else
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/" + app.dataDirName;
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/" + app.dataDirName;
    return "./" + app.dataDirName + "-data";
#endif
}

std::string Engine::FindContentDir(const AppIdentity& app) {
    namespace fs = std::filesystem;
    if (!app.contentVariable.empty())
        if (const char* env = std::getenv(app.contentVariable.c_str()); env && *env) return env;
    std::error_code ec;
    for (const std::string& dir : app.contentDirs)
        if (fs::exists(fs::path(dir) / "build.json", ec)) return dir;
    return "content";
}

bool Engine::Init() {
    world_ = std::make_unique<World>();
    World& w = *world_;
    if (options_.dataDir.empty()) options_.dataDir = DefaultDataDir(options_.app);
    if (options_.contentDir.empty()) options_.contentDir = FindContentDir(options_.app);
    const float wanted = options_.speed > 0 ? options_.speed : 1.0f;
    const float speed = std::min(wanted, kMaxStepSpeed * kMaxStepsPerFrame);
    if (speed < wanted) {
        char said[160];
        std::snprintf(said, sizeof said, "--speed %g is more than a frame can play; playing at %g (%d steps of %gx a frame)",
                      wanted, speed, kMaxStepsPerFrame, kMaxStepSpeed);
        Log::Warning(said);
    }
    w.clock().timeScale = std::min(speed, kMaxStepSpeed);
    stepsPerFrame_ = speed / w.clock().timeScale;

    signals_ = std::make_unique<Signals>();
    auto* store = w.AddService(std::make_unique<StoreSystem>(SettingsStore::Open(options_.dataDir)));
    if (store->store().State() == StoreState::InUse) {
        // Playing on would only stall both games on the file and lose this one's progress.
        Log::Error("stopping: another game is running on the data folder '" + options_.dataDir + "'");
        return false;
    }
    InstallAnim(w);
    InstallNav(w);
    InstallPhysics(w);
    auto* input = w.AddService(std::make_unique<InputState>());
    if (!options_.inputScript.empty()) {
        std::ifstream in(options_.inputScript);
        std::vector<InputEvent> events;
        std::string error;
        if (!in) {
            Log::Error("cannot read the input script " + options_.inputScript);
            return false;
        }
        if (!ParseInputScript(in, events, error)) {
            Log::Error("input script " + options_.inputScript + ", " + error);
            return false;
        }
        replay_ = std::make_unique<InputReplay>(std::move(events));
    }
    if (!options_.recordScript.empty()) {
        recorder_ = std::make_unique<InputRecorder>();
        if (!recorder_->Open(options_.recordScript)) {
            Log::Error("cannot write the input recording " + options_.recordScript);
            return false;
        }
    }

    if (options_.headless) {
        input->SetScreenSize(1080, 1920);
        w.AddService<Renderer>(std::make_unique<NullRenderer>());
        w.AddService<Mixer>(std::make_unique<RecordingMixer>());
        w.AddService<Vibrator>(std::make_unique<RecordingVibrator>());
    } else {
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // quit signals are handled above, in every mode
        SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            Log::Error(std::string("cannot start the video system: ") + SDL_GetError());
            return false;
        }
        platform_->sdlVideo = true;
        // With no display SDL quietly falls back to drawing offscreen; an open-ended run
        // would then play where nobody can see it, so say so and stop instead.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked) && options_.frames < 0 &&
            options_.seconds < 0) {
            Log::Error("no display found to open a window on (is DISPLAY set?); use --headless to run without one");
            return false;
        }
        if (!platform_->window.Create(options_.windowWidth, options_.windowHeight, options_.app.productName.c_str())) return false;
        displayHz_ = platform_->window.RefreshRate();
        glm::ivec2 size = platform_->window.DrawableSize();
        input->SetScreenSize(size.x, size.y);
        std::unique_ptr<Renderer> renderer = GlRenderer::Create();
        if (!renderer) return false;
        w.AddService<Renderer>(std::move(renderer));
        w.AddService<Mixer>(std::make_unique<SdlMixer>());
#ifdef __EMSCRIPTEN__
        w.AddService<Vibrator>(std::make_unique<WebVibrator>());
#else
        w.AddService<Vibrator>(std::make_unique<SdlVibrator>());
#endif
        SDL_SetEventFilter(&AppEventFilter, &w);
#ifdef __EMSCRIPTEN__
        web::WatchPage(*this);
#endif
    }

    w.Service<Mixer>()->SetFileRoot(options_.contentDir);
    for (const std::string& dir : options_.app.generatedDirs) w.Service<Mixer>()->AddFileRoot(dir);
    auto* render = w.AddService(std::make_unique<RenderSystem>(*w.Service<Renderer>()));
    render->SetViewport(input->ScreenWidth(), input->ScreenHeight());
    InstallUi(w);

    auto* content = w.AddService(std::make_unique<Content>(options_.contentDir, w));
    content->Install();
    InstallRender(w);
    // Test scenarios double as scenes for manual viewing (--scene NAME).
    for (const std::string& dir : options_.app.scenarioDirs) {
        std::error_code ec;
        for (const auto& group : std::filesystem::directory_iterator(dir, ec))
            if (std::filesystem::is_directory(group.path() / "scenes")) content->AddSearchRoot(group.path() / "scenes");
    }
    if (afterInit) afterInit(w);
    return true;
}

bool Engine::LoadFirstScene() {
    auto* content = world_->Service<Content>();
    bool ok = options_.scene.empty() ? content->LoadSceneByIndex(0) : content->LoadSceneByName(options_.scene);
    if (!ok) {
        Log::Error("content failed to load; stopping before the first frame");
        contentFailed_ = true;
    }
    return ok;
}

bool Engine::PumpEvents() {
    auto* input = world_->Service<InputState>();
    input->BeginFrame();
    if (!platform_->sdlVideo) return true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: return false;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) world_->NotifyFocus(false);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) world_->NotifyFocus(true);
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    glm::ivec2 size = platform_->window.DrawableSize();
                    input->SetScreenSize(size.x, size.y);
                    if (auto* rs = world_->Service<RenderSystem>()) rs->SetViewport(size.x, size.y);
                }
                break;
            default: break;
        }
        if (recorder_) recorder_->Observe(e, world_->clock().time);
        input->HandleEvent(e);
    }
    return true;
}

void Engine::RunFrames() {
    using clock = std::chrono::steady_clock;
    // A window plays in real time, except with --frames: a numbered frame then always
    // shows the same picture (fixed 1/60 s steps, as headless).
    realTime_ = platform_->sdlVideo && options_.frames < 0;
    lastFrame_ = clock::now();
    // Without vsync a window would draw as fast as it can; no frame is started sooner
    // than the display can show it (a little slack keeps vsync's own pace untouched).
    const auto framePeriod = std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(1.0 / (displayHz_ > 0 ? displayHz_ : 60)) - std::chrono::microseconds(500));
    for (;;) {
        const auto frameStart = clock::now();
        if (!StepFrame()) break;
        if (realTime_) std::this_thread::sleep_until(frameStart + framePeriod);
    }
}

bool Engine::OutOfTime() const {
    return options_.seconds >= 0 && world_->clock().time >= options_.seconds - 1e-9;
}

bool Engine::StepFrame() {
    using clock = std::chrono::steady_clock;
    if (options_.frames >= 0 && frame_ >= options_.frames) return false;
    if (OutOfTime()) return false;
    if (gQuitSignal != 0) {
        Log::Info(std::string("quitting on ") + strsignal(gQuitSignal));
        return false;
    }
    if (!PumpEvents()) return false;
    float dt = options_.headlessFrameSeconds;
    auto now = clock::now();
    if (realTime_) dt = std::chrono::duration<float>(now - lastFrame_).count();
    lastFrame_ = now;
    // Whole steps only, so each one is the same as at kMaxStepSpeed; the rest of a step
    // is owed to the next frame.
    stepsOwed_ += stepsPerFrame_;
    const int steps = std::max(1, static_cast<int>(std::floor(stepsOwed_ + 1e-9)));
    stepsOwed_ = std::max(0.0, stepsOwed_ - steps);
    double simulated = 0.0;
    for (int i = 0; i < steps; ++i) {
        if (i > 0) {
            if (OutOfTime()) break;
            world_->Service<InputState>()->BeginFrame();  // the window's events went to the first step
        }
        if (replay_) replay_->Deliver(world_->clock().time, *world_->Service<InputState>());
        if (beforeFrame) beforeFrame(*world_);
        const auto t0 = clock::now();
        world_->Step(dt);
        simulated += std::max(0.0, std::chrono::duration<double>(clock::now() - t0).count() - world_->lastRenderSeconds());
        if (world_->lastSceneLoadFailed()) break;
    }
    RecordFrameCost(simulated * 1e6);
    if (platform_->sdlVideo) platform_->window.Swap();
    ++frame_;
#ifdef __EMSCRIPTEN__
    if (frame_ == 1) web::FirstFrameShown();
    // The store commits to the page's memory; every few seconds what changed goes on to
    // the browser's storage, so the autosave survives a tab that is killed.
    if (now - lastPersist_ > std::chrono::seconds(2)) {
        lastPersist_ = now;
        web::PersistSave();
    }
#endif
    if (world_->lastSceneLoadFailed()) {
        Log::Error("content failed to load; stopping");
        contentFailed_ = true;
        return false;
    }
    return true;
}

void Engine::RecordFrameCost(double us) {
    ++costFrames_;
    costSum_ += us;
    costMax_ = std::max(costMax_, us);
    // The percentile looks at the most recent frames only, so a long session keeps a
    // fixed amount of memory.
    if (recentCosts_.size() < kRecentCosts)
        recentCosts_.push_back(us);
    else
        recentCosts_[costFrames_ % kRecentCosts] = us;
}

bool Engine::Finish() {
    world_->NotifyQuit();  // behaviours save, then the store commits
    bool ok = true;
    if (auto* stores = world_->Service<StoreSystem>(); stores && stores->store().HasPendingChanges()) {
        const SettingsStore& store = stores->store();
        Log::Error("progress not saved: " + std::to_string(store.PendingChangeCount()) + " change(s) could not be written" +
                   (store.Path().empty() ? std::string(" (no save file could be used)") : " to " + store.Path().string()));
        ok = false;
    }
    if (recorder_ && !recorder_->Close()) {
        Log::Error("could not write the input recording " + options_.recordScript);
        ok = false;
    }
    if (!options_.screenshot.empty()) {
        auto* r = world_->Service<Renderer>();
        if (!r || !r->SaveScreenshotPng(options_.screenshot)) {
            Log::Error("could not write the screenshot " + options_.screenshot);
            ok = false;
        }
    }
    return WriteReport() && ok;
}

namespace {
bool WriteJson(const std::string& path, const nlohmann::json& j, const char* what) {
    std::ofstream out(path);
    out << j.dump(2) << "\n";
    out.close();
    if (!out) {
        Log::Error(std::string("could not write the ") + what + " " + path);
        return false;
    }
    return true;
}
}  // namespace

nlohmann::json Engine::FrameCost() const {
    std::vector<double> c = recentCosts_;
    double mean = 0, p50 = 0, p99 = 0, mx = costMax_;
    if (!c.empty()) {
        mean = costSum_ / static_cast<double>(costFrames_);
        std::sort(c.begin(), c.end());
        const auto at = [&c](double q) { return c[std::min(c.size() - 1, static_cast<size_t>(static_cast<double>(c.size()) * q))]; };
        // The median is the steady frame's cost: the few frames that load a scene move it little.
        p50 = at(0.5);
        p99 = at(0.99);
    }
    return {{"mean", mean}, {"p50", p50}, {"p99", p99}, {"max", mx}};
}

nlohmann::json Engine::Report() const {
    nlohmann::json j;
    j["frames"] = world_->clock().frameCount;
    j["game_seconds"] = world_->clock().time;
    if (options_.timing.empty()) j["frame_cost_us"] = FrameCost();
    if (auto* r = world_->Service<Renderer>())
        j["render"] = {{"draw_calls", r->Stats().draw_calls}, {"triangles", r->Stats().triangles}};
    if (reportExtras) reportExtras(*world_, j);
    j["errors"] = Log::Errors();
    return j;
}

bool Engine::WriteReport() {
    if (options_.report.empty() && options_.timing.empty()) return true;
    bool ok = true;
    if (!options_.timing.empty()) {
        const nlohmann::json t = {{"frames", world_->clock().frameCount}, {"frame_cost_us", FrameCost()}};
        ok = WriteJson(options_.timing, t, "timing file");
    }
    if (options_.report.empty()) return ok;
    return WriteJson(options_.report, Report(), "report") && ok;
}

int Engine::Run() {
    if (!world_ && !Init()) {
        contentFailed_ = true;
    } else if (LoadFirstScene()) {
#ifdef __EMSCRIPTEN__
        // The browser calls each frame when it draws; Run never returns, the engine lives
        // as long as the page.
        realTime_ = true;
        lastFrame_ = lastPersist_ = std::chrono::steady_clock::now();
        emscripten_set_main_loop_arg(
            [](void* self) {
                auto* engine = static_cast<Engine*>(self);
                if (engine->StepFrame()) return;
                emscripten_cancel_main_loop();
                engine->Finish();
                web::PersistSave();
            },
            this, 0, 1);
#endif
        RunFrames();
        const bool finished = Finish();  // saving, screenshot and report all done
        return contentFailed_ || !finished ? 1 : 0;
    }
    WriteReport();
    return 1;
}

}  // namespace sw
