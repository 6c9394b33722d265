#pragma once
// A 128-bit identifier that names an object across saves and content edits. Its text
// form is 36 characters, 8-4-4-4-12 lowercase hex.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

struct StableId {
    uint64_t hi = 0;
    uint64_t lo = 0;

    // Accepts exactly the 36-character 8-4-4-4-12 form; hex digits in either case.
    static std::optional<StableId> Parse(std::string_view text);
    // A fresh random identifier (authoring tools).
    static StableId Generate();

    std::string ToString() const;
    bool IsNil() const { return hi == 0 && lo == 0; }

    friend bool operator==(const StableId&, const StableId&) = default;
    friend auto operator<=>(const StableId&, const StableId&) = default;
};

}  // namespace sw

template <>
struct std::hash<sw::StableId> {
    size_t operator()(const sw::StableId& id) const noexcept {
        // The bits are random already; fold the halves so both contribute.
        uint64_t h = id.hi ^ (id.lo + 0x9e3779b97f4a7c15ull + (id.hi << 6) + (id.hi >> 2));
        return static_cast<size_t>(h);
    }
};
