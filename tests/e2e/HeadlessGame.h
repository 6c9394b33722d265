#pragma once
// What end-to-end tests need to run the shipped game headless: a fresh data directory
// of their own and engine options pointing at the repository's content.
#include <unistd.h>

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
