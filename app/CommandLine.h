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

CommandLine ParseCommandLine(const std::vector<std::string>& args);
const char* Usage();

}  // namespace sw
