#pragma once
// Persistent settings: int32, float and string values under string keys, kept in one
// SQLite file. Reads and writes go to an in-memory table; Commit() writes the changes
// since the last commit in one transaction, so a killed process loses at most the
// changes it had not committed yet and never leaves a torn file.
#include <chrono>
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

// What a store opened on a data directory can do with its file.
enum class StoreState {
    Writable,  // the file is read and written
    ReadOnly,  // the file was read but cannot be written now: writes are kept and retried
    Unsaved,   // no file could be read: values live in memory and are never written
    InUse,     // another running game holds the data directory: nothing is written
};

// What a key holds.
enum class StoredType { Missing, Int, Float, String, Unreadable };

class SettingsStore {
public:
    // Opens or creates <dataDir>/save.db (creating dataDir if needed) and holds the data
    // directory for this process: a second store on the same directory (another running
    // game) gets the state InUse and never writes. A file that SQLite reports as not a
    // database or damaged, or that is of another schema, is moved aside as
    // save.db.corrupt-<timestamp> and a fresh store is started. A healthy file that
    // cannot be written (read-only file or folder, full disk, I/O error) is read and
    // played, its writes retried; a file that cannot even be read is left alone and the
    // store lives in memory. Every case but the first logs one error saying so.
    static std::unique_ptr<SettingsStore> Open(const std::filesystem::path& dataDir);
    static std::unique_ptr<SettingsStore> OpenInMemory();

    ~SettingsStore();  // commits pending changes
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // True for every row of the file, including one whose value cannot be read.
    bool HasKey(std::string_view key) const;
    StoredType TypeOf(std::string_view key) const;
    // A missing key reads as the default; so does a key holding another type or an
    // unreadable value, with a warning naming the key (once per key).
    // The value under a key as text, for messages: an unreadable row's stored type and
    // value as read from the file, "missing" for no key. Long values are cut short.
    std::string RawText(std::string_view key) const;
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

    // Makes room now for a key that is first written later in play (call it at load), so
    // that the first write of an int or a float allocates nothing. The key stays missing
    // (HasKey false, never written to the file) until it is set; a key that exists is
    // left as it is. DeleteAll drops the room with everything else.
    void Prepare(std::string_view key);

    // Writes every pending change in one transaction. Returns true at once when nothing
    // changed. On failure the error is logged, false is returned and the changes stay
    // pending for the next call.
    // A store that is not writable keeps every change pending and returns false; a
    // read-only one tries to reopen its file for writing first (at most once per
    // RetryInterval()).
    bool Commit();
    bool HasPendingChanges() const { return deleteAllPending_ || !dirty_.empty(); }
    size_t PendingChangeCount() const { return dirty_.size() + (deleteAllPending_ ? 1 : 0); }

    // A group of changes that becomes durable together, or not at all: Commit() writes
    // it (with anything pending before it) in one transaction; leaving the scope
    // without committing puts every value back as it was when the group began.
    class Transaction {
    public:
        explicit Transaction(SettingsStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // Ends the group; returns whether it reached the file (when it did not, it stays
        // pending as one group and is retried by the next commit).
        bool Commit();

    private:
        struct Snapshot;
        SettingsStore& store_;
        std::unique_ptr<Snapshot> before_;
    };

    // True when the store has no file behind it (OpenInMemory, or the fallback).
    bool IsInMemory() const { return path_.empty(); }
    const std::filesystem::path& Path() const { return path_; }
    StoreState State() const { return state_; }
    void SetRetryInterval(std::chrono::milliseconds interval) { retryInterval_ = interval; }
    // The next commit of a read-only store tries its file again, however recent the last try.
    void RetrySoon() { lastRetry_ = {}; }

private:
    enum class Type : int { Int = 0, Float = 1, String = 2 };
    // monostate: a row whose value could not be read, kept so that the key still exists.
    using Value = std::variant<int32_t, float, std::string, std::monostate>;
    struct Entry {
        Value value;
        bool present = true;  // false: deleted, kept until the delete is committed
        bool dirty = false;
    };
    using Table = std::map<std::string, Entry, std::less<>>;
    enum class Access { ReadWrite, ReadOnly, Immutable };

    SettingsStore() = default;
    // Opens the database at `file` (":memory:" for none), checks it and, if `load`,
    // loads it. On failure returns false with `reason` and `sqliteCode` set and the
    // connection closed.
    bool Connect(const std::string& file, Access access, bool load, std::string& reason, int& sqliteCode);
    // Fails on a settings table of another shape (code SQLITE_CORRUPT) or a failed read
    // (its code); `missing` tells that there is none yet.
    bool CheckSchema(bool& missing, std::string& reason, int& code);
    bool Load(std::string& reason);
    void Close();
    // Reads a file that cannot be written; false when even that fails.
    bool ReadOnlyLoad(const std::filesystem::path& file, std::string& reason);
    bool TryReopenForWriting();
    template <class T>
    void Set(std::string_view key, T&& value);
    void MarkDirty(Table::iterator it);
    void RebuildDirtyList();
    bool WriteEntry(const std::string& key, const Entry& entry);
    // One transaction of every pending change; false with `stage` naming the failing step
    // (the transaction may still be open: Rollback ends it).
    bool WriteTransaction(const char*& stage);
    void Rollback();
    // The write-ahead log's bounds: checkpointed at this many pages, cut back to this size.
    static constexpr int kLogPages = 32;
    static constexpr int kLogBytes = 128 * 1024;
    template <class T>
    const T* Read(std::string_view key, const char* wanted) const;

    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    StoreState state_ = StoreState::Writable;
    Table table_;
    std::vector<Table::iterator> dirty_;
    bool deleteAllPending_ = false;
    int failedCommits_ = 0;  // failures since the last successful commit
    int dirLock_ = -1;       // descriptor holding the data directory's lock
    std::chrono::milliseconds retryInterval_{2000};
    std::chrono::steady_clock::time_point lastRetry_{};
    mutable std::vector<std::string> reportedKeys_;  // wrong-type reads already logged
    std::map<std::string, std::string, std::less<>> unreadableRaw_;  // what unreadable rows held, for messages

    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
};

}  // namespace sw
