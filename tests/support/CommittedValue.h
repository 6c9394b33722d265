#pragma once
// Reads a save file the way another program would: a read-only connection of its own,
// so a test sees exactly what has been committed, nothing still pending in the game.
#include <sqlite3.h>

#include <filesystem>

namespace sw::test {

// The committed int under `key` in <dir>/save.db, or -1 when it is not there.
inline int CommittedInt(const std::filesystem::path& dataDir, const char* key) {
    sqlite3* db = nullptr;
    int out = -1;
    const std::string file = (dataDir / "save.db").string();
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?", -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(s) == SQLITE_ROW) out = sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

}  // namespace sw::test
