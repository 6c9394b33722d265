// The level-7 yard in a window, side by side with an empty window, in one run: each is a
// process of its own (this program started again with a role) on the same X display, a
// 540x960 window with a GLES 3 context (4x multisampling where the driver has it) paced at
// 60 Hz as the game paces itself. The empty window only clears and swaps. For each:
// frames per second and process CPU per frame (every thread, the GL driver's included)
// over the same stretch of wall time, then the heap allocations per frame of the GL driver
// and of the rest. The yard also reports its draw calls and GL state changes per frame,
// and, on Mesa, the fragments shaded and samples written per frame (the driver's own
// pipeline counters, read in a run of their own as they cost time).
//
// With no DISPLAY set the benchmark starts an Xvfb of its own for the run.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/SdlWindow.h"
#include "engine/render/Renderer.h"
#include "support/AllocCounter.h"
#include "support/Level7Yard.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr const char* kRoleFlag = "--window-role=";

// What a child measured, sent to the parent as one line of numbers.
struct Figures {
    double frames = 0, seconds = 0, cpuSeconds = 0;
    double driverAllocsPerFrame = 0, otherAllocsPerFrame = 0;
    double drawCalls = 0, stateChanges = 0, uniformUploads = 0, bufferUploads = 0;
    double fps() const { return seconds > 0 ? frames / seconds : 0; }
    double cpuMsPerFrame() const { return frames > 0 ? cpuSeconds * 1000.0 / frames : 0; }
};

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Follows one child through its phases: `warm` seconds of frames not counted, `measure`
// seconds timed, then `allocFrames` frames with the driver's allocations counted apart
// (the stack walks that takes would spoil the timing).
class Phases {
public:
    Phases(double warm, double measure, int allocFrames) : warm_(warm), measure_(measure), allocFrames_(allocFrames) {}
    // Called once a frame; true when every phase is done.
    bool Frame() {
        const auto now = Clock::now();
        if (phase_ == 0) {
            start_ = now;
            phase_ = 1;
        } else if (phase_ == 1 && Seconds(now) >= warm_) {
            phase_ = 2;
            start_ = now;
            cpu_ = ProcessCpuSeconds();
        } else if (phase_ == 2) {
            ++out.frames;
            if (Seconds(now) >= measure_) {
                out.seconds = Seconds(now);
                out.cpuSeconds = ProcessCpuSeconds() - cpu_;
                phase_ = 3;
                SplitDriverAllocs(true);
                driver_ = DriverAllocCount();
                other_ = AllocCount();
            }
        } else if (phase_ == 3 && ++counted_ > allocFrames_) {
            SplitDriverAllocs(false);
            out.driverAllocsPerFrame = double(DriverAllocCount() - driver_) / allocFrames_;
            out.otherAllocsPerFrame = double(AllocCount() - other_) / allocFrames_;
            return true;
        }
        return false;
    }
    bool measuring() const { return phase_ == 2; }
    Figures out;

private:
    double Seconds(Clock::time_point now) const { return std::chrono::duration<double>(now - start_).count(); }
    double warm_, measure_;
    int allocFrames_, counted_ = 0, phase_ = 0;
    Clock::time_point start_;
    double cpu_ = 0;
    long long driver_ = 0, other_ = 0;
};

[[noreturn]] void Report(int fd, const Figures& f) {
    char line[512];
    const int n = std::snprintf(line, sizeof line, "%f %f %f %f %f %f %f %f %f\n", f.frames, f.seconds, f.cpuSeconds,
                                f.driverAllocsPerFrame, f.otherAllocsPerFrame, f.drawCalls, f.stateChanges,
                                f.uniformUploads, f.bufferUploads);
    if (n <= 0 || write(fd, line, size_t(n)) != n) _exit(3);
    _exit(0);
}

// The engine's own pacing: no frame starts sooner than a display period after the last.
const auto kFramePeriod = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0) -
                                                                     std::chrono::microseconds(500));

int RunEmptyWindow(int fd, double warm, double measure) {
    sw::SdlWindow window;
    if (!window.Create(540, 960, "empty")) return 2;
    Phases phases(warm, measure, 60);
    for (;;) {
        const auto frameStart = Clock::now();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        glClearColor(0.8f, 0.88f, 0.96f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        window.Swap();
        if (phases.Frame()) Report(fd, phases.out);
        std::this_thread::sleep_until(frameStart + kFramePeriod);
    }
}

// The game as the program runs it in a window, autoplayed, on a copy of the yard's save.
int RunYard(int fd, double warm, double measure, const char* saveDir) {
    sw::EngineOptions o = GameBenchOptions(saveDir, false);
    o.app.productName = "yard";
    o.autoplay = true;
    o.seconds = warm + measure + 60.0;  // a yard that never comes up ends on its own
    sw::Engine engine(o);
    ConfigureGame(engine);
    auto phases = std::make_shared<Phases>(warm, measure, 60);
    auto owed = std::make_shared<int32_t>(0);
    engine.beforeFrame = [fd, phases, owed, before = engine.beforeFrame](sw::World& w) {
        level7::TopUpSleigh(*owed);
        if (w.activeSceneBuildIndex() == 1) {
            if (phases->measuring())
                if (const sw::Renderer* r = w.Service<sw::Renderer>()) {
                    const sw::RenderStats& s = r->Stats();
                    phases->out.drawCalls += s.draw_calls;
                    phases->out.stateChanges += s.state_changes;
                    phases->out.uniformUploads += s.uniform_uploads;
                    phases->out.bufferUploads += s.buffer_uploads;
                }
            if (phases->Frame()) {
                Figures f = phases->out;
                for (double* v : {&f.drawCalls, &f.stateChanges, &f.uniformUploads, &f.bufferUploads}) *v /= f.frames;
                Report(fd, f);
            }
        }
        if (before) before(w);
    };
    engine.Run();
    return 4;  // ended before the figures were in
}

// Starts this program in `role`; its figures, or false.
bool RunChild(const std::string& role, double warm, double measure, const std::string& saveDir, Figures& f,
              const std::vector<std::string>& env = {}) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> args = {"/proc/self/exe", kRoleFlag + role, std::to_string(fds[1]), std::to_string(warm),
                                     std::to_string(measure), saveDir};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings(env);
    for (char** e = environ; *e; ++e) envStrings.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data());
    close(fds[1]);
    bool ok = false;
    if (rc == 0) {
        std::string text;
        char buf[256];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
        int status = 0;
        waitpid(pid, &status, 0);
        ok = std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf", &f.frames, &f.seconds, &f.cpuSeconds,
                         &f.driverAllocsPerFrame, &f.otherAllocsPerFrame, &f.drawCalls, &f.stateChanges,
                         &f.uniformUploads, &f.bufferUploads) == 9;
    }
    close(fds[0]);
    return ok;
}

// The mean of the last values Mesa's HUD wrote for `name` under `dir`, or -1.
double HudValue(const fs::path& dir, const char* name) {
    std::ifstream in(dir / name);
    std::vector<double> values;
    for (double v; in >> v;) values.push_back(v);
    if (values.size() < 2) return -1;
    double sum = 0;
    const size_t from = values.size() / 2;  // the first periods hold the loading
    for (size_t i = from; i < values.size(); ++i) sum += values[i];
    return sum / double(values.size() - from);
}

// An X display for the windows: the one set, or an Xvfb started here (ended by Stop).
class Display {
public:
    bool Start() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) return true;
        int fds[2];
        if (pipe(fds) != 0) return false;
        std::string fdArg = std::to_string(fds[1]);
        char xvfb[] = "Xvfb", displayfd[] = "-displayfd", screen[] = "-screen", zero[] = "0", size[] = "1280x1024x24",
             nolisten[] = "-nolisten", tcp[] = "tcp";
        char* argv[] = {xvfb, displayfd, fdArg.data(), screen, zero, size, nolisten, tcp, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        char c;
        while (rc == 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (rc != 0 || number.empty()) {
            Stop();
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
        unsetenv("DISPLAY");
    }
    ~Display() { Stop(); }

private:
    pid_t pid_ = 0;
};

void BM_Level7WindowAgainstEmptyWindow(benchmark::State& state) {
    const bool smoke = std::getenv("SW_BENCH_SMOKE") != nullptr;
    std::string why;
    const fs::path& save = level7::PreparedSave(why);
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    Display display;
    if (!display.Start()) {
        state.SkipWithError("no X display to open a GL context on (DISPLAY unset and no Xvfb to start)");
        return;
    }
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const double warm = smoke ? 0.5 : 3.0, measure = smoke ? 1.0 : 10.0;
    const fs::path copy = fs::temp_directory_path() / ("sleighworks-bench-window-" + std::to_string(getpid()));
    auto fresh = [&] {
        fs::remove_all(copy);
        fs::copy(save, copy, fs::copy_options::recursive);
        return copy.string();
    };
    Figures empty, yard;
    for (auto _ : state) {
        if (!RunChild("empty", warm, measure, "", empty) || !RunChild("yard", warm, measure, fresh(), yard)) {
            fs::remove_all(copy);
            state.SkipWithError("a window did not report (no GL context on the display?)");
            return;
        }
        state.SetIterationTime(yard.seconds);
    }
    state.counters["empty_fps"] = empty.fps();
    state.counters["empty_cpu_ms_per_frame"] = empty.cpuMsPerFrame();
    state.counters["empty_driver_allocs_per_frame"] = empty.driverAllocsPerFrame;
    state.counters["yard_fps"] = yard.fps();
    state.counters["yard_cpu_ms_per_frame"] = yard.cpuMsPerFrame();
    state.counters["yard_driver_allocs_per_frame"] = yard.driverAllocsPerFrame;
    state.counters["yard_game_allocs_per_frame"] = yard.otherAllocsPerFrame;
    // CPU per frame: what a frame costs, whether or not the window kept up with 60 fps
    // (per second of wall time a window that fell behind would look cheaper).
    state.counters["cpu_ratio"] = yard.cpuMsPerFrame() / std::max(empty.cpuMsPerFrame(), 1e-9);
    state.counters["cpu_per_second_ratio"] = (yard.cpuSeconds / yard.seconds) / (empty.cpuSeconds / empty.seconds);
    state.counters["driver_alloc_ratio"] = yard.driverAllocsPerFrame / std::max(empty.driverAllocsPerFrame, 1.0);
    state.counters["draw_calls"] = yard.drawCalls;
    state.counters["state_changes"] = yard.stateChanges;
    state.counters["uniform_uploads"] = yard.uniformUploads;
    state.counters["buffer_uploads"] = yard.bufferUploads;

    // Fragments on Mesa: its HUD's pipeline counters, averaged per frame over half-second
    // periods and written to files without drawing anything.
    if (!smoke) {
        const fs::path hud = fs::temp_directory_path() / ("sleighworks-bench-window-hud-" + std::to_string(getpid()));
        fs::remove_all(hud);
        fs::create_directories(hud);
        Figures f;
        if (RunChild("yard", 1.0, 3.0, fresh(), f,
                     {"GALLIUM_HUD=ps-invocations,samples-passed", "GALLIUM_HUD_VISIBLE=false", "GALLIUM_HUD_PERIOD=0.5",
                      "GALLIUM_HUD_DUMP_DIR=" + hud.string()})) {
            state.counters["fragments_shaded_per_frame"] = HudValue(hud, "ps_invocations");
            state.counters["samples_passed_per_frame"] = HudValue(hud, "samples_passed");
            state.counters["overdraw"] = HudValue(hud, "ps_invocations") / (540.0 * 960.0);
        }
        fs::remove_all(hud);
    }
    fs::remove_all(copy);
}
BENCHMARK(BM_Level7WindowAgainstEmptyWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strncmp(argv[1], kRoleFlag, std::strlen(kRoleFlag)) == 0) {
        const std::string role = argv[1] + std::strlen(kRoleFlag);
        const int fd = std::atoi(argv[2]);
        const double warm = std::atof(argv[3]), measure = std::atof(argv[4]);
        return role == "yard" ? RunYard(fd, warm, measure, argv[5]) : RunEmptyWindow(fd, warm, measure);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
