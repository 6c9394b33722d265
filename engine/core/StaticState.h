#pragma once
// State of classes that lives in statics (singleton instances, registries, queues,
// signals) outlives every scene. Each class registers, where it defines its statics, how
// to reset them and how to describe them: a new world (a test, a restart) resets them all
// with one call, and a check can compare the static state at the start of two levels.
#include <string>

namespace sw {

class StaticState {
public:
    using Reset = void (*)();
    using Describe = std::string (*)();
    // Registers `owner`; returns true so that a namespace-scope constant can do it.
    static bool Register(const char* owner, Reset reset, Describe describe);
    static void ResetAll();
    // "Owner: description" lines, in the order of the owners' names.
    static std::string DescribeAll();
    static size_t Count();
};

}  // namespace sw

// In the .cpp that defines the statics of `Owner`.
#define SW_STATIC_STATE(Owner, reset, describe) \
    [[maybe_unused]] static const bool sw_static_state_##Owner = ::sw::StaticState::Register(#Owner, reset, describe)
