#pragma once
// What end-to-end tests need to run the shipped game headless: a fresh data directory
// of their own, engine options pointing at the repository's content, a fixture that plays
// the game frame by frame on that directory, and the program itself run as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "engine/store/SettingsStore.h"
#include "game/GameSetup.h"
#include "game/items/ItemTypeData.h"
#include "game/items/PlayerController.h"
#include "tests/support/DriverAllocations.h"

inline std::string FreshDataDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("sleighworks-e2e-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    return dir.string();
}

inline sw::EngineOptions Headless(const std::string& dataDir, long frames) {
    sw::EngineOptions o;
    o.headless = true;
    o.frames = frames;
    o.dataDir = dataDir;
    o.contentDir = std::string(SW_SOURCE_DIR) + "/content";
    return o;
}

// The same in a window on SDL's offscreen driver: drawn by GL with no display, and silent.
inline sw::EngineOptions Offscreen(const std::string& dataDir, long frames) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    sw::EngineOptions o = Headless(dataDir, frames);
    o.headless = false;
    return o;
}

// A test that plays the shipped game headless on `data`, a directory of its own that
// goes with the test. Every run starts and ends with the game's static state reset, so
// runs in a row see each other only through the save.
// A game drawn on the offscreen GL driver, for tests that look at the picture: a fresh data
// folder per process (`StartFresh` names it), and the engine torn down with the GL driver's
// own allocations kept out of the leak and allocation counts.
template <class Base = ::testing::Test>
class OffscreenGameTest : public Base {
protected:
    void StartFresh(const char* name) {
        sw::RegisterEngineTypes();
        RegisterGameTypes();
        ResetGameStatics();
        data_ = std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(data_);
    }
    void TearDown() override {
        {
            [[maybe_unused]] sw::test::DriverAllocations driver;
            engine_.reset();
        }
        ResetGameStatics();
        std::filesystem::remove_all(data_);
    }
    std::filesystem::path data_;
    std::unique_ptr<sw::Engine> engine_;
};

class HeadlessGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        sw::RegisterEngineTypes();
        RegisterGameTypes();
        ResetGameStatics();
    }
    void TearDown() override {
        ResetGameStatics();
        if (!data.empty()) std::filesystem::remove_all(data);
    }
    // Writes a starting save into `data` before the game runs on it.
    void Seed(const std::function<void(sw::SettingsStore&)>& fill) {
        std::filesystem::create_directories(data);
        auto store = sw::SettingsStore::Open(data);
        fill(*store);
        store->Commit();
    }
    // Runs the game for `frames` frames. Before every frame the game's own per-frame hook
    // runs, then `each` with the world and the frame number; `atEnd` sees the world once
    // the run has quit. With `reportFile` set, the run writes its report there; with
    // `contentDir` set, the game reads that content folder instead of the shipped one.
    void Run(long frames, const std::function<void(sw::World&, long)>& each,
             const std::function<void(sw::World&)>& atEnd) {
        ResetGameStatics();
        {
            sw::EngineOptions o = Headless(data, frames);
            o.report = reportFile;
            if (!contentDir.empty()) o.contentDir = contentDir;
            sw::Engine engine(o);
            ConfigureGame(engine);
            auto game = engine.beforeFrame;
            engine.beforeFrame = [&](sw::World& w) {
                if (game) game(w);
                each(w, static_cast<long>(w.clock().frameCount));
            };
            ASSERT_TRUE(engine.Init());
            ASSERT_EQ(engine.Run(), 0);
            atEnd(engine.world());
        }
        ResetGameStatics();  // once the world is gone, so nothing its teardown did stays
    }
    // Items of `kind` put straight onto the player's pile.
    static void Load(ItemType kind, int n) {
        PlayerController* p = PlayerController::Instance.Get();
        Item* prefab = p->TypeData->GetPrefab(kind);
        for (int i = 0; i < n; ++i) p->GetItem(prefab->Create(nullptr, p->transform().position()));
    }
    std::string data;
    std::string reportFile;
    std::string contentDir;
};

// Starts the built program on the repository's content with `args` (and the environment
// assignments in `env`), its output in `output` (or nowhere); returns its process id.
inline pid_t StartProgram(const std::string& args, const std::filesystem::path& output = "/dev/null",
                          const std::string& env = "") {
    const std::string cmd = "exec env " + env + " '" + std::string(SW_BINARY_DIR) + "/app/sleighworks' --content '" +
                            SW_SOURCE_DIR + "/content' " + args + " > '" + output.string() + "' 2>&1";
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Runs the built program with `args`; its output goes to `output` (or nowhere). Returns
// the exit status (-1 when it did not exit normally).
inline int RunProgram(const std::string& args, const std::filesystem::path& output = "/dev/null") {
    const std::string cmd =
        std::string(SW_BINARY_DIR) + "/app/sleighworks " + args + " >" + output.string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
