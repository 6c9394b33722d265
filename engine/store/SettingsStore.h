#pragma once
// Persistent settings: int32, float and string values under string keys, kept in one
// SQLite file. Reads and writes go to an in-memory table; Commit() writes the changes
// since the last commit in one transaction, so a killed process loses at most the
// changes it had not committed yet and never leaves a torn file.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sw {

class SettingsStore {
public:
    // Opens or creates <dataDir>/save.db (creating dataDir if needed). A file that is
    // unreadable, not a database, damaged or of another schema is moved aside as
    // save.db.corrupt-<timestamp> and a fresh store is started. If no file can be
    // used at all, the store lives in memory only; both cases log an error.
    static std::unique_ptr<SettingsStore> Open(const std::filesystem::path& dataDir);
    static std::unique_ptr<SettingsStore> OpenInMemory();

    ~SettingsStore();  // commits pending changes
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool HasKey(std::string_view key) const;
    // A missing key, or a key holding another type, reads as the default.
    int32_t GetInt(std::string_view key, int32_t def = 0) const;
    float GetFloat(std::string_view key, float def = 0) const;
    std::string GetString(std::string_view key, std::string def = "") const;

    void SetInt(std::string_view key, int32_t value);
    // NaN cannot be stored (the database would turn it into NULL); it is refused with
    // an error and the key keeps its value.
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes every pending change in one transaction. Returns true at once when nothing
    // changed. On failure the error is logged, false is returned and the changes stay
    // pending for the next call.
    bool Commit();
    bool HasPendingChanges() const { return deleteAllPending_ || !dirty_.empty(); }

    // True when the store has no file behind it (OpenInMemory, or the fallback).
    bool IsInMemory() const { return path_.empty(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    enum class Type : int { Int = 0, Float = 1, String = 2 };
    using Value = std::variant<int32_t, float, std::string>;
    struct Entry {
        Value value;
        bool present = true;  // false: deleted, kept until the delete is committed
        bool dirty = false;
    };
    using Table = std::map<std::string, Entry, std::less<>>;

    SettingsStore() = default;
    // Opens the database at `file` (":memory:" for none), checks it and loads it.
    // On failure returns false with `reason` set and the connection closed.
    bool Connect(const std::string& file, bool inMemory, std::string& reason, int& sqliteCode);
    // Fails on a settings table of another shape; `missing` tells that there is none yet.
    bool CheckSchema(bool& missing, std::string& reason);
    bool Load(std::string& reason);
    void Close();
    template <class T>
    void Set(std::string_view key, T&& value);
    void MarkDirty(Table::iterator it);
    bool WriteEntry(const std::string& key, const Entry& entry);

    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    Table table_;
    std::vector<Table::iterator> dirty_;
    bool deleteAllPending_ = false;
    int failedCommits_ = 0;  // failures since the last successful commit

    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
};

}  // namespace sw
