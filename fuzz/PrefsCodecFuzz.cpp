// Any text stored under an int-array key reads as an array or as empty with a log line,
// never a crash; any array survives a write and a read unchanged.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "game/core/PrefsCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (sw::Log::SetStderrEnabled(false), true);
    (void)quiet;
    static auto store = sw::SettingsStore::OpenInMemory();
    sw::Log::ClearCapture();

    store->SetString("stored", std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<int32_t> read = PrefsCodec::GetIntArray(*store, "stored");
    PrefsCodec::SetIntArray(*store, "again", read);
    if (PrefsCodec::GetIntArray(*store, "again") != read) __builtin_trap();

    std::vector<int32_t> values(size / 4);
    if (!values.empty()) std::memcpy(values.data(), data, values.size() * 4);
    PrefsCodec::SetIntArray(*store, "values", values);
    const std::string text = store->GetString("values");
    if (text.size() != (1 + 4 * values.size() + 2) / 3 * 4) __builtin_trap();
    if (PrefsCodec::GetIntArray(*store, "values") != values) __builtin_trap();
    return 0;
}
