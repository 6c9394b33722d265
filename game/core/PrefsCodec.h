#pragma once
// Flags and int arrays on top of the settings store. A flag is an int (exactly 1 is
// true); an int array is the Base64 text of a byte block: a kind marker (1 = Int32), then
// each element as 4 little-endian bytes, on every machine.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sw {
class SettingsStore;
}

class PrefsCodec {
public:
    enum class ArrayType : uint8_t { Int32 = 1 };

    static bool SetBool(sw::SettingsStore& store, const std::string& name, bool value);
    static bool GetBool(const sw::SettingsStore& store, const std::string& name);
    static bool GetBool(const sw::SettingsStore& store, const std::string& name, bool defaultValue);
    static bool SetIntArray(sw::SettingsStore& store, const std::string& key, const std::vector<int32_t>& intArray);
    static std::vector<int32_t> GetIntArray(const sw::SettingsStore& store, const std::string& key);
    static std::vector<int32_t> GetIntArray(const sw::SettingsStore& store, const std::string& key,
                                            int32_t defaultValue, int32_t defaultSize);

    // RFC 4648 standard alphabet, padded. Decode returns false on malformed text.
    static std::string EncodeBase64(const std::vector<uint8_t>& bytes);
    // The same into `out`, reusing its memory.
    static void EncodeBase64(const std::vector<uint8_t>& bytes, std::string& out);
    static bool DecodeBase64(std::string_view text, std::vector<uint8_t>& out);

private:
    static void Initialize();
    static void ConvertInt32ToBytes(int32_t value);
    static int32_t ConvertBytesToInt32();
    static void ConvertTo4Bytes(std::vector<uint8_t>& block);
    static void ConvertFrom4Bytes(const std::vector<uint8_t>& block);
    static bool SaveBytes(sw::SettingsStore& store, const std::string& key, const std::vector<uint8_t>& block);

    // Working state, reset by Initialize before every encode or decode.
    static int32_t endianDiff1;
    static int32_t endianDiff2;
    static int32_t idx;
    static uint8_t byteBlock[4];
};
