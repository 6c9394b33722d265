/*
 * Keeps one entry per owner name in a sorted map and walks it to reset or describe them all. The
 * map is created on first use, so registrations made during static initialisation work in whatever
 * order the files run.
 */
#include "engine/core/StaticState.h"

#include <map>

namespace sw {

namespace {
struct Entry {
    StaticState::Reset reset;
    StaticState::Describe describe;
};
std::map<std::string, Entry>& Entries() {
    static std::map<std::string, Entry> entries;
    return entries;
}
}  // namespace

bool StaticState::Register(const char* owner, Reset reset, Describe describe) {
    // Registering a name again replaces its earlier entry.
    Entries()[owner] = {reset, describe};
    return true;
}

void StaticState::ResetAll() {
    for (auto& [owner, e] : Entries())
        if (e.reset) e.reset();
}

std::string StaticState::DescribeAll() {
    std::string out;
    for (auto& [owner, e] : Entries()) out += owner + ": " + (e.describe ? e.describe() : std::string()) + "\n";
    return out;
}

size_t StaticState::Count() { return Entries().size(); }

}  // namespace sw
