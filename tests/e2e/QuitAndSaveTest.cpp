// How the program ends: signals, a second game on the same save, outputs that cannot be
// written, a save that cannot be written at quit, and the pace of a window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "game/GameSetup.h"
#include "game/items/StartResource.h"
#include "tests/e2e/HeadlessGame.h"
#include "tests/support/FileText.h"

namespace fs = std::filesystem;

namespace {

class Quitting : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("sw_quit_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Starts the program with its output in `out` (a file in the test folder).
    pid_t Start(const std::string& args, const std::string& env = "", const std::string& out = "out.txt") {
        return StartProgram(args, dir_ / out, env);
    }
    // Exit status, or 128 + signal when the program was killed by one.
    static int Wait(pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    int Run(const std::string& args, const std::string& env = "") { return Wait(Start(args, env)); }
    std::string Output(const std::string& out = "out.txt") { return sw::test::ReadFile(dir_ / out); }
    nlohmann::json Report(const char* name = "r.json") {
        std::ifstream in(dir_ / name);
        return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    }
    std::string Data() const { return (dir_ / "data").string(); }
    // One value of the save as another program reads it, "" when missing.
    std::string Saved(const std::string& key) {
        sqlite3* db = nullptr;
        std::string v;
        if (sqlite3_open_v2((dir_ / "data" / "save.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &s, nullptr);
            sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (s && sqlite3_step(s) == SQLITE_ROW) v = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return v;
    }
    // Waits until the game scene is up and has committed its first frame.
    bool WaitUntilPlaying() {
        for (int i = 0; i < 400; ++i) {
            if (Saved("StartResource") == "1") {
                // The heap writes that key as the scene comes up; the player subscribes to the
                // quit save at its first frame, one frame later (longer in a window on a busy
                // machine). A signal between the two quits before there is a pile to save.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    fs::path dir_;
};

// The GL driver keeps allocations of its own for the life of the process.
const char* kWindowEnv =
#if defined(__SANITIZE_ADDRESS__)
    "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";
#else
    "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy";
#endif

TEST_F(Quitting, QuitSignalsSaveAndReportInEveryMode) {
    struct Case {
        int signal;
        bool window;
    };
    const Case cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGHUP, true}, {SIGTERM, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.window ? " in a window" : " headless"));
        fs::remove_all(dir_ / "data");
        fs::remove(dir_ / "r.json");
        const pid_t pid = Start(std::string(c.window ? "" : "--headless") + " --data-dir " + Data() + " --report " +
                                    (dir_ / "r.json").string(),
                                c.window ? kWindowEnv : "");
        ASSERT_TRUE(WaitUntilPlaying()) << Output();
        kill(pid, c.signal);
        EXPECT_EQ(Wait(pid), 0) << Output();
        EXPECT_GT(Report()["frames"].get<int>(), 0) << "the report is written";
        EXPECT_EQ(Saved("Player_Storage_Gift1"), "0") << "the quit saves reached the store";
    }
}

TEST_F(Quitting, SecondGameOnTheSameSaveSaysItIsInUseAndHarmsNothing) {
    const pid_t first = Start("--headless --data-dir " + Data());
    ASSERT_TRUE(WaitUntilPlaying()) << Output();
    const std::string heap = Saved("5f0c2a1e-8d3b-4c6a-9e7f-1a2b3c4d5e60");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Wait(Start("--headless --frames 600 --data-dir " + Data() + " --report " + (dir_ / "second.json").string(),
                         "", "second.txt")),
              1);
    EXPECT_EQ(Report("second.json")["frames"], 0) << "it stops before playing";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(Output("second.txt").find("in use by another running game"), std::string::npos) << Output("second.txt");
    EXPECT_EQ(Saved("StartResource"), "1");
    EXPECT_EQ(Saved("5f0c2a1e-8d3b-4c6a-9e7f-1a2b3c4d5e60"), heap);
    kill(first, SIGTERM);
    EXPECT_EQ(Wait(first), 0) << Output();
    EXPECT_EQ(Run("--headless --frames 5 --data-dir " + Data()), 0) << "free again once the first has quit";
}

TEST_F(Quitting, OutputThatCannotBeWrittenFailsTheRunAfterTheGameSaved) {
    const std::string nowhere = (dir_ / "no" / "such" / "folder" / "out").string();
    struct Case {
        const char* name;
        std::string args;
    };
    const Case cases[] = {{"report", "--report " + nowhere + ".json"}, {"screenshot", "--screenshot " + nowhere + ".png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "data");
        EXPECT_EQ(Run("--headless --frames 30 --data-dir " + Data() + " " + c.args), 1);
        EXPECT_NE(Output().find("could not write the " + std::string(c.name)), std::string::npos) << Output();
        EXPECT_EQ(Saved("Player_Storage_Gift1"), "0") << "the game saved before the output failed";
    }
}

TEST_F(Quitting, WindowPlaysInRealTimeAtTheDisplayRate) {
    const auto start = std::chrono::steady_clock::now();
    // A small window draws fast, so without the cap it would run far past the display rate.
    ASSERT_EQ(Run("--seconds 1 --window 64x96 --data-dir " + Data() + " --report " + (dir_ / "r.json").string(), kWindowEnv), 0)
        << Output();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const nlohmann::json r = Report();
    if (r.is_null()) GTEST_SKIP() << "no offscreen window on this machine: " << Output();
    EXPECT_GE(wall, 0.95) << "a second of play lasts a second";
    EXPECT_GE(r["game_seconds"].get<double>(), 1.0);
    EXPECT_LE(r["frames"].get<int>(), 75) << "no faster than the display (60 Hz when unknown)";
    EXPECT_GE(r["frames"].get<int>(), 5);
}

TEST(QuitSaving, FinalCommitThatFailsEndsWithStatusOneAndSaysSo) {
    sw::RegisterEngineTypes();
    RegisterGameTypes();
    ResetGameStatics();
    const fs::path data = fs::temp_directory_path() / ("sw_quit_commit_" + std::to_string(::getpid()));
    fs::remove_all(data);
    sw::EngineOptions o = Headless(data.string(), 30);
    sqlite3* other = nullptr;
    {
        sw::Engine engine(o);
        ConfigureGame(engine);
        // Another connection takes the write lock just before the end, and keeps it.
        engine.beforeFrame = [&](sw::World& w) {
            if (w.clock().frameCount == 29) {
                sqlite3_open((data / "save.db").c_str(), &other);
                sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            }
        };
        ASSERT_TRUE(engine.Init());
        sw::ScopedLogCapture log;
        EXPECT_EQ(engine.Run(), 1);
        EXPECT_TRUE(log.Contains("progress not saved: "));
        EXPECT_TRUE(log.Contains((data / "save.db").string()));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(other);
    ResetGameStatics();
    fs::remove_all(data);
}

}  // namespace
