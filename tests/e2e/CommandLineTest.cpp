// The command line refuses what it cannot use with the usage and status 2, saying what
// it accepts; the quit signals are caught from the first line of the program on, and a
// second one of any kind ends the process at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/CommandLine.h"
#include "tests/e2e/HeadlessGame.h"

namespace fs = std::filesystem;

namespace {

TEST(CommandLine, RefusedValuesSayWhatIsAccepted) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // empty: accepted
    };
    const Case cases[] = {
        {{"--report", "--headless"}, "--report needs a value, not the option --headless"},
        {{"--data-dir", "--autoplay"}, "--data-dir needs a value, not the option --autoplay"},
        {{"--speed", "1e-300"}, "--speed needs a finite number from 0.01 (a hundredth of real time) up, not 1e-300"},
        {{"--speed", "0.001"}, "from 0.01"},
        {{"--speed", "0.01"}, ""},
        {{"--seconds", "-1"}, "--seconds needs a finite number of seconds, not -1"},  // one dash: a value
        {{"--window", "100000x100000"}, "--window needs WIDTHxHEIGHT, each from 1 to 16384 pixels, not 100000x100000"},
        {{"--window", "16384x16384"}, ""},
    };
    for (const Case& c : cases) {
        const sw::CommandLine cl = sw::ParseCommandLine(c.args);
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        if (*c.error == '\0')
            EXPECT_EQ(cl.error, "");
        else
            EXPECT_NE(cl.error.find(c.error), std::string::npos) << cl.error;
    }
    const fs::path out = fs::temp_directory_path() / ("sleighworks-cli-" + std::to_string(::getpid()) + ".txt");
    EXPECT_EQ(RunProgram("--window 100000x100000 --frames 1", out), 2);
    std::ifstream in(out);
    std::ostringstream said;
    said << in.rdbuf();
    const std::string text = said.str();
    const size_t first = text.find("--window needs");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("--window needs", first + 1), std::string::npos) << "said once: " << text;
    EXPECT_NE(text.find("usage:"), std::string::npos);
    fs::remove(out);
}

// Without a sound card, the game's one warning says it plays silently; ALSA's own lines
// are not printed.
TEST(Sound, NoSoundCardGivesOneWarningAndNoLinesOfTheSoundLibrary) {
    const fs::path dir = fs::temp_directory_path() / ("sleighworks-sound-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "sleighworks-no-such-card", 1);  // no device by that name, sound card or not
    // The sound library keeps what a failed open allocated until the process ends, which
    // the leak checker of the sanitizer builds would report; the window tests say the same.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanBefore = asan ? asan : "";
    setenv("ASAN_OPTIONS", (asanBefore + (asanBefore.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
    const int status = RunProgram("--frames 2 --window 64x96 --data-dir " + (dir / "data").string(), dir / "out.txt");
    if (asan)
        setenv("ASAN_OPTIONS", asanBefore.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    unsetenv("AUDIODEV");
    unsetenv("SDL_AUDIODRIVER");
    std::ifstream in(dir / "out.txt");
    std::ostringstream said;
    said << in.rdbuf();
    const std::string text = said.str();
    EXPECT_EQ(status, 0) << text;
    if (text.find("playing silently") == std::string::npos) {
        fs::remove_all(dir);
        GTEST_SKIP() << "the sound device opened here: " << text;
    }
    EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
    fs::remove_all(dir);
}

// Runs `body` in a child process; returns its wait status.
int InChild(const std::function<int()>& body) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(QuitSignals, ASecondSignalOfAnotherKindEndsTheProcessAtOnce) {
    const int status = InChild([] {
        sw::Engine::CatchQuitSignals();
        std::raise(SIGTERM);  // asks for a quit: the process goes on
        std::raise(SIGINT);   // a second one: ends it
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
}

TEST(QuitSignals, ASignalBeforeTheEngineRunsQuitsItSavedAtItsFirstFrames) {
    const std::string data = FreshDataDir("early-signal");
    const std::string report = data + ".json";
    const int status = InChild([&] {
        sw::Engine::CatchQuitSignals();  // the program's first line
        std::raise(SIGTERM);             // before the engine has started
        sw::RegisterEngineTypes();
        RegisterGameTypes();
        sw::EngineOptions o = Headless(data, 100000);
        o.report = report;
        sw::Engine engine(o);
        ConfigureGame(engine);
        return engine.Run();
    });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(report);
    ASSERT_TRUE(in) << "the report is written";
    const nlohmann::json r = nlohmann::json::parse(in);
    EXPECT_LT(r["frames"].get<int>(), 10);
    EXPECT_TRUE(fs::exists(fs::path(data) / "save.db"));
    fs::remove_all(data);
    fs::remove(report);
}

}  // namespace
