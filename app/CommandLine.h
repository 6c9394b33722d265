#pragma once
// Parses the command line into engine options.
#include <string>
#include <vector>

#include "engine/platform/Engine.h"

namespace sw {

struct CommandLine {
    EngineOptions options;
    bool checkContent = false;
    bool help = false;
    std::string error;  // set when the arguments are wrong
};

// The slowest --speed, and the largest side of a --window (what GL drivers draw into).
constexpr float kMinSpeed = 0.01f;
constexpr int kMaxWindowSide = 16384;

CommandLine ParseCommandLine(const std::vector<std::string>& args);
const char* Usage();

}  // namespace sw
