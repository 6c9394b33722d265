// A save file whose settings rows hold anything (any type code, any storage class, keys
// of any bytes, a table of another shape): opening it and reading every key never
// crashes, and the store can still be written and committed.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

namespace fs = std::filesystem;

namespace {

// Reads the fuzzer's bytes front to back; past the end everything is zero.
struct Bytes {
    const uint8_t* p;
    size_t n;
    // Past the end this yields 0 and leaves p and n alone, so every later read stays defined.
    uint8_t Byte() { return n ? (--n, *p++) : 0; }
    std::string Text(size_t len) {
        // Clamping to n keeps p inside the input: asking for 20 bytes with 5 left gives 5, and n
        // becomes 0.
        len = std::min(len, n);
        std::string s(reinterpret_cast<const char*>(p), len);
        p += len;
        n -= len;
        return s;
    }
    int64_t Int() {
        int64_t v = 0;
        const std::string b = Text(8);
        // Copies b.size() bytes, not 8, since the text may be short. The rest of v stays zero: on
        // a little-endian machine the last two bytes 01 02 read as 513.
        std::memcpy(&v, b.data(), b.size());
        return v;
    }
};

// Index 3 is the one shape without a type column, and the choice of insert statement tests for
// that number, so a reordered list needs that test changed too.
const char* const kTables[] = {
    // The store's own table, then shapes an older or foreign file might have.
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL) WITHOUT ROWID",
    "CREATE TABLE settings(key, type, value)",
    "CREATE TABLE settings(key TEXT, type TEXT, value BLOB, extra)",
    "CREATE TABLE settings(key TEXT, value)",
};

// The process id in the name keeps fuzzers running side by side out of each other's files.
fs::path ScratchDir() {
    const fs::path shm = "/dev/shm";
    const fs::path base = fs::is_directory(shm) ? shm : fs::temp_directory_path();
    return base / ("sw_fuzz_store_" + std::to_string(getpid()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (sw::Log::SetStderrEnabled(false), true);
    (void)quiet;
    sw::Log::ClearCapture();
    const fs::path dir = ScratchDir();
    // Each input starts from an empty folder, even if an earlier run stopped before its own
    // cleanup.
    fs::remove_all(dir);
    fs::create_directories(dir);

    Bytes in{data, size};
    std::vector<std::string> keys;
    {
        sqlite3* db = nullptr;
        sqlite3_open((dir / "save.db").string().c_str(), &db);
        const uint8_t shape = in.Byte() % std::size(kTables);
        sqlite3_exec(db, kTables[shape], nullptr, nullptr, nullptr);
        const bool threeColumns = shape != 3;
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           threeColumns ? "INSERT OR REPLACE INTO settings(key, type, value) VALUES (?, ?, ?)"
                                        : "INSERT INTO settings(key, value) VALUES (?, ?)",
                           -1, &insert, nullptr);
        // A row that starts on the last byte is still finished, with zeros for what is missing. A
        // one-byte input picks a shape and leaves the table empty.
        for (int row = 0; in.n && row < 64; ++row) {
            const std::string key = in.Text(in.Byte() % 24);
            // The signed cast makes negative type codes reachable: byte 255 becomes -1.
            const int type = static_cast<int8_t>(in.Byte());
            const uint8_t kind = in.Byte() % 5;
            // Counts the placeholders, so the value lands on the third one with a type column and
            // on the second without.
            int column = 1;
            sqlite3_bind_text(insert, column++, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            if (threeColumns) sqlite3_bind_int(insert, column++, type);
            switch (kind) {
                case 0: sqlite3_bind_int64(insert, column, in.Int()); break;
                case 1: {
                    double d = 0;
                    const std::string b = in.Text(8);
                    std::memcpy(&d, b.data(), b.size());
                    sqlite3_bind_double(insert, column, d);
                    break;
                }
                case 2: {
                    const std::string t = in.Text(in.Byte() % 32);
                    // SQLITE_TRANSIENT makes SQLite copy the bytes, which it must, because t is
                    // gone before the statement is stepped. The explicit length keeps zero bytes
                    // inside the text.
                    sqlite3_bind_text(insert, column, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
                    break;
                }
                case 3: {
                    const std::string b = in.Text(in.Byte() % 32);
                    sqlite3_bind_blob(insert, column, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
                    break;
                }
                default: sqlite3_bind_null(insert, column); break;
            }
            // The result is ignored on purpose: a null value breaks NOT NULL in the first shape,
            // and that row is simply not stored. The reset lets the next row reuse the statement.
            sqlite3_step(insert);
            sqlite3_reset(insert);
            // Recorded even when the insert failed, so the reads also cover keys that have no row.
            keys.push_back(key);
        }
        // The statement goes first, because sqlite3_close refuses to close a connection that still
        // has one open.
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    {
        auto store = sw::SettingsStore::Open(dir);
        for (const std::string& key : keys) {
            (void)store->HasKey(key);
            (void)store->GetInt(key, 7);
            (void)store->GetFloat(key, 7.0f);
            (void)store->GetString(key, "default");
        }
        // Written after the reads and whatever the table's shape was; the value must read back as
        // 1 after the commit.
        store->SetInt("written", 1);
        store->Commit();
        if (store->GetInt("written") != 1) __builtin_trap();
    }
    fs::remove_all(dir);
    return 0;
}
