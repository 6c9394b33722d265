/*
 * Packs flags and int arrays into values the settings store can hold and reads them back. Writing
 * an array fills a byte block element by element, turns it into Base64 text and stores that;
 * reading runs the same steps backwards. The element steps share a static cursor and a four-byte
 * buffer, so one array has to be finished before another is begun. Writers report an exception as
 * false, while a damaged array is logged and read as empty.
 */
#include "game/core/PrefsCodec.h"

#include <bit>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

int32_t PrefsCodec::endianDiff1 = 0;
int32_t PrefsCodec::endianDiff2 = 0;
// Starts at 1 because byte 0 of a block is the kind marker.
int32_t PrefsCodec::idx = 1;
uint8_t PrefsCodec::byteBlock[4] = {};

bool PrefsCodec::SetBool(sw::SettingsStore& store, const std::string& name, bool value) {
    try {
        store.SetInt(name, value ? 1 : 0);
        return true;
    } catch (...) {
        return false;
    }
}

bool PrefsCodec::GetBool(const sw::SettingsStore& store, const std::string& name) {
    return store.GetInt(name, 0) == 1;
}

// The default covers only an absent key: a stored 2 reads as false even when defaultValue is true.
bool PrefsCodec::GetBool(const sw::SettingsStore& store, const std::string& name, bool defaultValue) {
    return store.GetInt(name, defaultValue ? 1 : 0) == 1;
}

// The two offsets choose the order in which byteBlock is walked: 0, 1, 2, 3 on a little-endian
// machine and 3, 2, 1, 0 on a big-endian one.
void PrefsCodec::Initialize() {
    const bool little = std::endian::native == std::endian::little;
    endianDiff1 = little ? 0 : 3;
    endianDiff2 = little ? 0 : 1;
    idx = 1;
}

void PrefsCodec::ConvertInt32ToBytes(int32_t value) { std::memcpy(byteBlock, &value, 4); }

int32_t PrefsCodec::ConvertBytesToInt32() {
    int32_t v;
    std::memcpy(&v, byteBlock, 4);
    return v;
}

// On a big-endian machine 258 lies in byteBlock as 00 00 01 02 and is written as 02 01 00 00, just
// as a little-endian one writes it. The block must already have its full size, as nothing is
// appended here.
void PrefsCodec::ConvertTo4Bytes(std::vector<uint8_t>& block) {
    block[idx] = byteBlock[endianDiff1];
    block[idx + 1] = byteBlock[1 + endianDiff2];
    block[idx + 2] = byteBlock[2 - endianDiff2];
    block[idx + 3] = byteBlock[3 - endianDiff1];
    idx += 4;
}

// Uses the same index pairs as ConvertTo4Bytes with the sides swapped, so the two have to change
// together.
void PrefsCodec::ConvertFrom4Bytes(const std::vector<uint8_t>& block) {
    byteBlock[endianDiff1] = block[idx];
    byteBlock[1 + endianDiff2] = block[idx + 1];
    byteBlock[2 - endianDiff2] = block[idx + 2];
    byteBlock[3 - endianDiff1] = block[idx + 3];
    idx += 4;
}

bool PrefsCodec::SaveBytes(sw::SettingsStore& store, const std::string& key, const std::vector<uint8_t>& block) {
    // Arrays are saved at every autosave: their text is built in kept memory.
    static std::string text;
    try {
        EncodeBase64(block, text);
        store.SetString(key, text);
        return true;
    } catch (...) {
        return false;
    }
}

bool PrefsCodec::SetIntArray(sw::SettingsStore& store, const std::string& key, const std::vector<int32_t>& intArray) {
    static std::vector<uint8_t> block;  // kept, like SaveBytes' text
    // An empty array still stores its marker byte, which keeps it distinct from an absent key. The
    // array {1} becomes 01 01 00 00 00, stored as "AQEAAAA=".
    block.assign(1 + 4 * intArray.size(), 0);
    block[0] = static_cast<uint8_t>(ArrayType::Int32);
    Initialize();
    for (int32_t v : intArray) {
        ConvertInt32ToBytes(v);
        ConvertTo4Bytes(block);
    }
    return SaveBytes(store, key, block);
}

std::vector<int32_t> PrefsCodec::GetIntArray(const sw::SettingsStore& store, const std::string& key) {
    if (!store.HasKey(key)) return {};
    std::vector<uint8_t> block;
    // Text that is not Base64 is treated like any other damaged array: logged, read as empty.
    if (!DecodeBase64(store.GetString(key), block) || block.empty() || (block.size() - 1) % 4 != 0) {
        // A block is the marker plus whole elements: 13 bytes hold three, 12 are refused.
        // Emptiness is tested before the size, because size() - 1 would wrap around at zero.
        sw::Log::Error("Corrupt preference file for " + key);
        return {};
    }
    if (block[0] != static_cast<uint8_t>(ArrayType::Int32)) {
        sw::Log::Error(key + " is not a " + "Int32" + " array");
        return {};
    }
    Initialize();
    std::vector<int32_t> out;
    out.reserve((block.size() - 1) / 4);
    for (size_t i = 0; i < (block.size() - 1) / 4; ++i) {
        ConvertFrom4Bytes(block);
        out.push_back(ConvertBytesToInt32());
    }
    return out;
}

std::vector<int32_t> PrefsCodec::GetIntArray(const sw::SettingsStore& store, const std::string& key,
                                             int32_t defaultValue, int32_t defaultSize) {
    // An array that is present but damaged comes back empty, not filled with defaultValue.
    if (store.HasKey(key)) return GetIntArray(store, key);
    return std::vector<int32_t>(static_cast<size_t>(std::max(defaultSize, 0)), defaultValue);
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string PrefsCodec::EncodeBase64(const std::vector<uint8_t>& b) {
    std::string out;
    EncodeBase64(b, out);
    return out;
}

void PrefsCodec::EncodeBase64(const std::vector<uint8_t>& b, std::string& out) {
    out.clear();
    // Three bytes make four characters, rounded up: 5 bytes need 7 / 3 * 4 = 8.
    out.reserve((b.size() + 2) / 3 * 4);
    for (size_t i = 0; i < b.size(); i += 3) {
        uint32_t n = uint32_t(b[i]) << 16;
        if (i + 1 < b.size()) n |= uint32_t(b[i + 1]) << 8;
        if (i + 2 < b.size()) n |= b[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < b.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < b.size() ? kAlphabet[n & 63] : '=';
    }
}

// On false, out may hold the bytes decoded before the fault. Empty text succeeds with no bytes, so
// GetIntArray checks for that itself.
bool PrefsCodec::DecodeBase64(std::string_view t, std::vector<uint8_t>& out) {
    out.clear();
    if (t.size() % 4 != 0) return false;
    for (size_t i = 0; i < t.size(); i += 4) {
        int s[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = t[i + k];
            if (c == '=') {
                // Padding only at the very end, and only in the last two places.
                if (i + 4 != t.size() || k < 2) return false;
                ++pad;
                s[k] = 0;
            } else {
                // Once padding has begun only more padding may follow, so "AB=C" is refused.
                if (pad) return false;
                s[k] = Sextet(c);
                if (s[k] < 0) return false;
            }
        }
        uint32_t n = (uint32_t(s[0]) << 18) | (uint32_t(s[1]) << 12) | (uint32_t(s[2]) << 6) | uint32_t(s[3]);
        out.push_back(static_cast<uint8_t>(n >> 16));
        // Each padding character stands for one byte less: "AAA=" yields two bytes and "AA==" one.
        if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8));
        if (pad < 1) out.push_back(static_cast<uint8_t>(n));
    }
    return true;
}
