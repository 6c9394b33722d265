#include "engine/store/StableId.h"

#include <random>

namespace sw {

namespace {

constexpr bool IsHyphenAt(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<StableId> StableId::Parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    StableId id;
    int digits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsHyphenAt(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        int v = HexValue(text[i]);
        if (v < 0) return std::nullopt;
        uint64_t& half = digits < 16 ? id.hi : id.lo;
        half = (half << 4) | static_cast<uint64_t>(v);
        ++digits;
    }
    return id;
}

std::string StableId::ToString() const {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(36, '-');
    int digit = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (IsHyphenAt(i)) continue;
        uint64_t half = digit < 16 ? hi : lo;
        int shift = 60 - 4 * (digit % 16);
        out[i] = kHex[(half >> shift) & 0xf];
        ++digit;
    }
    return out;
}

StableId StableId::Generate() {
    // Seeded once per thread from the OS; ids made by tools must not collide.
    thread_local std::mt19937_64 rng = [] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }();
    StableId id{rng(), rng()};
    // Mark the usual random-identifier version and variant bits so other tools read
    // the text as a well-formed random id.
    id.hi = (id.hi & ~0xf000ull) | 0x4000ull;
    id.lo = (id.lo & ~(0xc0ull << 56)) | (0x80ull << 56);
    return id;
}

}  // namespace sw
