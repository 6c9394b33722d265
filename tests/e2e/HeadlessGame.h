#pragma once
// What end-to-end tests need to run the shipped game headless: a fresh data directory
// of their own, engine options pointing at the repository's content, and the program
// itself run as a user runs it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/Engine.h"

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

// Runs the built program with `args`; its output goes to `output` (or nowhere). Returns
// the exit status (-1 when it did not exit normally).
inline int RunProgram(const std::string& args, const std::filesystem::path& output = "/dev/null") {
    const std::string cmd =
        std::string(SW_BINARY_DIR) + "/app/sleighworks " + args + " >" + output.string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
