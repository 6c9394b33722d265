// Launch time, side by side on the same machine: from starting a process to the first game
// frame drawn on the offscreen GL driver, against starting a process that only opens an
// SDL2 window with a GLES 3 context and draws one empty frame. Both are this program,
// started again with a role, so both pay the same loading of the same libraries. Reports
// the medians in milliseconds and their ratio.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>
#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "engine/platform/SdlWindow.h"
#include "game/GameSetup.h"

extern char** environ;

namespace {

constexpr const char* kRoleFlag = "--startup-role=";

// A launched game's data folder, removed by the parent once the game has ended.
std::filesystem::path DataDir(pid_t game) {
    return std::filesystem::temp_directory_path() / ("sw_startup_bench_" + std::to_string(game));
}

// Tells the parent the picture is done (one byte on the inherited pipe) and ends at once:
// what is measured is the way to the first frame, not the way out.
[[noreturn]] void Ready(int fd) {
    glFinish();
    const char done = 1;
    if (write(fd, &done, 1) != 1) _exit(3);
    _exit(0);
}

int RunEmptyWindow(int fd) {
    sw::SdlWindow window;
    if (!window.Create(540, 960, "empty")) return 2;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    window.Swap();
    Ready(fd);
}

// The game as the program starts it, offscreen, on a fresh data folder: the boot scene's
// frame, then the first frame of the game scene.
int RunGame(int fd) {
    sw::EngineOptions o;
    o.app.productName = "startup";
    o.dataDir = DataDir(getpid()).string();
    std::filesystem::remove_all(o.dataDir);
    o.contentDir = std::string(SW_BENCH_SOURCE_DIR) + "/content";
    o.frames = 100;
    sw::RegisterEngineTypes();
    RegisterGameTypes();
    sw::Engine engine(o);
    ConfigureGame(engine);
    auto gameFrames = std::make_shared<int>(0);
    engine.beforeFrame = [fd, gameFrames, before = engine.beforeFrame](sw::World& w) {
        // Called before each frame: a game-scene frame has been drawn once the scene was
        // up at the call before this one.
        if (*gameFrames > 0) Ready(fd);
        if (w.activeSceneBuildIndex() == 1) ++*gameFrames;
        if (before) before(w);
    };
    engine.Run();
    return 4;  // the game scene never came up
}

double SpawnAndTime(const char* role) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const std::string roleArg = std::string(kRoleFlag) + role;
    const std::string fdArg = std::to_string(fds[1]);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, const_cast<char*>(roleArg.c_str()), const_cast<char*>(fdArg.c_str()), nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self, nullptr, nullptr, argv, environ);
    close(fds[1]);
    double ms = -1;
    if (rc == 0) {
        char done = 0;
        if (read(fds[0], &done, 1) == 1)
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        int status = 0;
        waitpid(pid, &status, 0);
        std::error_code ec;
        std::filesystem::remove_all(DataDir(pid), ec);
    }
    close(fds[0]);
    return ms;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_StartupFirstGameFrameAgainstEmptyWindow(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::vector<double> game, empty;
    for (auto _ : state) {
        const double e = SpawnAndTime("empty");
        const double g = SpawnAndTime("game");
        if (e < 0 || g < 0) {
            state.SkipWithError("a launch did not reach its first frame (no offscreen GL context?)");
            return;
        }
        empty.push_back(e);
        game.push_back(g);
        state.SetIterationTime(g / 1000.0);
    }
    state.counters["first_game_frame_ms"] = Median(game);
    state.counters["empty_window_ms"] = Median(empty);
    state.counters["ratio"] = Median(game) / Median(empty);
}
BENCHMARK(BM_StartupFirstGameFrameAgainstEmptyWindow)
    ->UseManualTime()
    ->Iterations(std::getenv("SW_BENCH_SMOKE") ? 1 : 7)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strncmp(argv[1], kRoleFlag, std::strlen(kRoleFlag)) == 0) {
        const std::string role = argv[1] + std::strlen(kRoleFlag);
        const int fd = std::atoi(argv[2]);
        return role == "game" ? RunGame(fd) : RunEmptyWindow(fd);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
