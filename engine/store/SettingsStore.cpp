#include "engine/store/SettingsStore.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace sw {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
    "value NOT NULL) WITHOUT ROWID";

// A statement used during opening only; finalized when it goes out of scope.
class Query {
public:
    Query(sqlite3* db, const char* sql) : prepareCode_(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr)) {}
    ~Query() { sqlite3_finalize(stmt_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    bool Prepared() const { return stmt_ != nullptr; }
    // SQLITE_ROW, SQLITE_DONE or an error code (including a failure to prepare).
    int Step() {
        if (!stmt_) return prepareCode_ == SQLITE_OK ? SQLITE_MISUSE : prepareCode_;
        return sqlite3_step(stmt_);
    }
    std::string Text(int col) const {
        const unsigned char* p = sqlite3_column_text(stmt_, col);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string();
    }
    sqlite3_stmt* Get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int prepareCode_;
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
    return buf;
}

bool PathExists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// Moves `file` and its -wal/-shm/-journal companions to an unused save.db.corrupt-<timestamp>
// name. The companions follow so that the set still opens together for inspection,
// and so a stale journal can never be replayed into the fresh file.
std::optional<fs::path> MoveAside(const fs::path& file, std::string& error) {
    static constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};
    const std::string base = file.string() + ".corrupt-" + Timestamp();
    std::string target = base;
    for (int n = 2;; ++n) {
        bool taken = PathExists(target);
        for (const char* suffix : kCompanions) taken = taken || PathExists(target + suffix);
        if (!taken) break;
        target = base + "-" + std::to_string(n);
    }
    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec) {
        error = "cannot rename it to '" + target + "': " + ec.message();
        return std::nullopt;
    }
    for (const char* suffix : kCompanions) {
        fs::path companion = file.string() + suffix;
        if (!PathExists(companion)) continue;
        fs::rename(companion, target + suffix, ec);
        if (ec) {
            error = "moved it to '" + target + "' but cannot move '" + companion.string() + "': " + ec.message();
            return std::nullopt;
        }
    }
    return fs::path(target);
}

}  // namespace

std::unique_ptr<SettingsStore> SettingsStore::OpenInMemory() {
    std::unique_ptr<SettingsStore> store(new SettingsStore());
    std::string reason;
    int code = SQLITE_OK;
    if (!store->Connect(":memory:", true, reason, code))
        Log::Error("settings store: cannot open an in-memory database (" + reason + "); values are kept without one");
    return store;
}

std::unique_ptr<SettingsStore> SettingsStore::Open(const fs::path& dataDir) {
    const std::string memoryOnly = "; settings will not be saved this session";
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        Log::Error("settings store: cannot create data directory '" + dataDir.string() + "': " + ec.message() +
                   memoryOnly);
        return OpenInMemory();
    }

    const fs::path file = dataDir / "save.db";
    std::unique_ptr<SettingsStore> store(new SettingsStore());
    std::string reason;
    int code = SQLITE_OK;
    if (store->Connect(file.string(), false, reason, code)) {
        store->path_ = file;
        return store;
    }

    // A healthy file held by another process is not damaged; leave it where it is.
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
        Log::Error("settings store: '" + file.string() + "' is in use (" + reason + ")" + memoryOnly);
        return OpenInMemory();
    }
    if (!PathExists(file)) {
        Log::Error("settings store: cannot create '" + file.string() + "': " + reason + memoryOnly);
        return OpenInMemory();
    }

    std::string moveError;
    std::optional<fs::path> moved = MoveAside(file, moveError);
    if (!moved) {
        Log::Error("settings store: cannot use '" + file.string() + "': " + reason + "; " + moveError + memoryOnly);
        return OpenInMemory();
    }
    Log::Error("settings store: cannot use '" + file.string() + "': " + reason + "; moved it aside to '" +
               moved->string() + "' and started with fresh settings");

    if (store->Connect(file.string(), false, reason, code)) {
        store->path_ = file;
        return store;
    }
    Log::Error("settings store: cannot create a fresh '" + file.string() + "': " + reason + memoryOnly);
    return OpenInMemory();
}

bool SettingsStore::Connect(const std::string& file, bool inMemory, std::string& reason, int& sqliteCode) {
    auto fail = [&](std::string why, int rc) {
        reason = std::move(why);
        sqliteCode = rc & 0xff;
        Close();
        return false;
    };

    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        return fail(std::string("cannot open: ") + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)), rc);
    // Another process holding the write lock briefly should not cost a frame's commit.
    sqlite3_busy_timeout(db_, 100);

    // Until the file has passed every check, closing must not checkpoint or delete its
    // journal: a file that fails is moved aside exactly as it was found.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    bool missingTable = false;
    if (!inMemory) {
        if (sqlite3_db_readonly(db_, "main") == 1) return fail("the file is read-only", SQLITE_READONLY);
        Query check(db_, "PRAGMA quick_check");
        int step = check.Step();
        if (step != SQLITE_ROW) return fail(sqlite3_errmsg(db_), step);
        std::string result = check.Text(0);
        if (result != "ok") {
            // The report can run over several lines; keep the log line whole.
            for (char& c : result)
                if (c == '\n') c = ' ';
            return fail("the database is damaged (" + result + ")", SQLITE_CORRUPT);
        }
    }
    if (!CheckSchema(missingTable, reason)) return fail(reason, SQLITE_CORRUPT);

    if (!inMemory) {
        Query wal(db_, "PRAGMA journal_mode=WAL");
        int step = wal.Step();
        if (step != SQLITE_ROW) return fail(std::string("cannot enable WAL: ") + sqlite3_errmsg(db_), step);
        std::string mode = wal.Text(0);
        if (!EqualsNoCase(mode, "wal")) return fail("cannot enable WAL (journal mode is " + mode + ")", SQLITE_ERROR);
        // WAL defaults to synchronous FULL here; NORMAL keeps commits cheap and still
        // never tears the file when the process dies.
        rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(std::string("cannot set synchronous mode: ") + sqlite3_errmsg(db_), rc);
    }
    if (missingTable) {
        rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(std::string("cannot create the settings table: ") + sqlite3_errmsg(db_), rc);
    }

    struct Prepared {
        sqlite3_stmt** stmt;
        const char* sql;
    };
    const Prepared statements[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&upsert_, "INSERT OR REPLACE INTO settings(key, type, value) VALUES(?1, ?2, ?3)"},
        {&delete_, "DELETE FROM settings WHERE key = ?1"},
        {&deleteAll_, "DELETE FROM settings"},
    };
    for (const Prepared& p : statements) {
        rc = sqlite3_prepare_v3(db_, p.sql, -1, SQLITE_PREPARE_PERSISTENT, p.stmt, nullptr);
        if (rc != SQLITE_OK) return fail(std::string("cannot prepare statements: ") + sqlite3_errmsg(db_), rc);
    }

    if (!Load(reason)) return fail(reason, SQLITE_CORRUPT);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return true;
}

bool SettingsStore::CheckSchema(bool& missing, std::string& reason) {
    Query master(db_, "SELECT type FROM sqlite_master WHERE name = 'settings'");
    int step = master.Step();
    missing = step == SQLITE_DONE;
    if (missing) return true;
    if (step != SQLITE_ROW) {
        reason = sqlite3_errmsg(db_);
        return false;
    }
    if (master.Text(0) != "table") {
        reason = "wrong schema ('settings' is a " + master.Text(0) + ", not a table)";
        return false;
    }

    struct Column {
        const char* name;
        const char* type;
        bool primaryKey;
    };
    static constexpr Column kColumns[] = {{"key", "TEXT", true}, {"type", "INTEGER", false}, {"value", "", false}};
    Query info(db_, "PRAGMA table_info(settings)");
    size_t count = 0;
    while ((step = info.Step()) == SQLITE_ROW) {
        bool ok = count < std::size(kColumns);
        if (ok) {
            const Column& want = kColumns[count];
            ok = EqualsNoCase(info.Text(1), want.name) && EqualsNoCase(info.Text(2), want.type) &&
                 sqlite3_column_int(info.Get(), 3) == 1 && (sqlite3_column_int(info.Get(), 5) != 0) == want.primaryKey;
        }
        if (!ok) {
            reason = "wrong schema (settings column " + std::to_string(count + 1) + " is '" + info.Text(1) + " " +
                     info.Text(2) + (sqlite3_column_int(info.Get(), 3) ? " NOT NULL" : "") +
                     (sqlite3_column_int(info.Get(), 5) ? " PRIMARY KEY" : "") + "')";
            return false;
        }
        ++count;
    }
    if (step != SQLITE_DONE || count != std::size(kColumns)) {
        reason = step != SQLITE_DONE ? sqlite3_errmsg(db_) : "wrong schema (settings has missing columns)";
        return false;
    }
    // Only a table with a rowid accepts this query.
    Query rowid(db_, "SELECT rowid FROM settings LIMIT 0");
    if (rowid.Prepared()) {
        reason = "wrong schema (settings is not a WITHOUT ROWID table)";
        return false;
    }
    return true;
}

bool SettingsStore::Load(std::string& reason) {
    table_.clear();
    dirty_.clear();
    Query rows(db_, "SELECT key, type, value FROM settings");
    int step;
    int skipped = 0;
    std::string firstSkipped;
    while ((step = rows.Step()) == SQLITE_ROW) {
        sqlite3_stmt* s = rows.Get();
        const int storage = sqlite3_column_type(s, 2);
        std::optional<Value> value;
        switch (sqlite3_column_int64(s, 1)) {
            case static_cast<int>(Type::Int): {
                sqlite3_int64 v = sqlite3_column_int64(s, 2);
                if (storage == SQLITE_INTEGER && v >= std::numeric_limits<int32_t>::min() &&
                    v <= std::numeric_limits<int32_t>::max())
                    value = Value(static_cast<int32_t>(v));
                break;
            }
            case static_cast<int>(Type::Float):
                if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)
                    value = Value(static_cast<float>(sqlite3_column_double(s, 2)));
                break;
            case static_cast<int>(Type::String):
                if (storage == SQLITE_TEXT || storage == SQLITE_BLOB) value = Value(rows.Text(2));
                break;
            default:
                break;
        }
        if (!value) {
            if (skipped++ == 0) firstSkipped = rows.Text(0);
            continue;
        }
        table_.insert_or_assign(rows.Text(0), Entry{std::move(*value), true, false});
    }
    if (step != SQLITE_DONE) {
        reason = std::string("cannot read settings: ") + sqlite3_errmsg(db_);
        table_.clear();
        return false;
    }
    // A row we cannot read is left in the file untouched; it is replaced if the key is set.
    if (skipped > 0)
        Log::Warning("settings store: skipped " + std::to_string(skipped) + " unreadable value(s), first key '" +
                     firstSkipped + "'");
    return true;
}

void SettingsStore::Close() {
    for (sqlite3_stmt** s : {&begin_, &commit_, &rollback_, &upsert_, &delete_, &deleteAll_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    // close_v2: a statement still alive in a failing check finishes the close when it is finalized.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

SettingsStore::~SettingsStore() {
    if (HasPendingChanges()) Commit();
    Close();
}

bool SettingsStore::HasKey(std::string_view key) const {
    auto it = table_.find(key);
    return it != table_.end() && it->second.present;
}

int32_t SettingsStore::GetInt(std::string_view key, int32_t def) const {
    auto it = table_.find(key);
    if (it == table_.end() || !it->second.present) return def;
    const int32_t* v = std::get_if<int32_t>(&it->second.value);
    return v ? *v : def;
}

float SettingsStore::GetFloat(std::string_view key, float def) const {
    auto it = table_.find(key);
    if (it == table_.end() || !it->second.present) return def;
    const float* v = std::get_if<float>(&it->second.value);
    return v ? *v : def;
}

std::string SettingsStore::GetString(std::string_view key, std::string def) const {
    auto it = table_.find(key);
    if (it == table_.end() || !it->second.present) return def;
    const std::string* v = std::get_if<std::string>(&it->second.value);
    return v ? *v : def;
}

void SettingsStore::MarkDirty(Table::iterator it) {
    if (it->second.dirty) return;
    it->second.dirty = true;
    dirty_.push_back(it);
}

template <class T>
void SettingsStore::Set(std::string_view key, T&& value) {
    using Stored = std::conditional_t<std::is_same_v<std::decay_t<T>, std::string_view>, std::string, std::decay_t<T>>;
    auto it = table_.find(key);
    if (it == table_.end()) {
        it = table_.emplace(std::string(key), Entry{Value(std::in_place_type<Stored>, value), true, false}).first;
        MarkDirty(it);
        return;
    }
    Entry& e = it->second;
    if (Stored* current = std::get_if<Stored>(&e.value)) {
        // Setting the value a key already holds changes nothing, so the next Commit
        // stays free. Floats compare by bits so that -0 and 0 stay distinct.
        bool same;
        if constexpr (std::is_same_v<Stored, float>)
            same = std::memcmp(current, &value, sizeof(float)) == 0;
        else
            same = *current == value;
        if (same && e.present) return;
        if constexpr (std::is_same_v<Stored, std::string>)
            current->assign(value);  // reuses the string's buffer
        else
            *current = value;
    } else {
        e.value.template emplace<Stored>(value);
    }
    e.present = true;
    MarkDirty(it);
}

void SettingsStore::SetInt(std::string_view key, int32_t value) { Set(key, value); }

void SettingsStore::SetFloat(std::string_view key, float value) {
    if (std::isnan(value)) {
        Log::Error("settings store: refused to store NaN under '" + std::string(key) + "'");
        return;
    }
    Set(key, value);
}

void SettingsStore::SetString(std::string_view key, std::string_view value) { Set(key, value); }

void SettingsStore::DeleteKey(std::string_view key) {
    auto it = table_.find(key);
    if (it == table_.end() || !it->second.present) return;
    it->second.present = false;
    MarkDirty(it);
}

void SettingsStore::DeleteAll() {
    table_.clear();
    dirty_.clear();
    deleteAllPending_ = true;
}

bool SettingsStore::WriteEntry(const std::string& key, const Entry& entry) {
    sqlite3_stmt* s = entry.present ? upsert_ : delete_;
    sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (entry.present) {
        sqlite3_bind_int(s, 2, static_cast<int>(entry.value.index()));
        if (const int32_t* i = std::get_if<int32_t>(&entry.value)) {
            sqlite3_bind_int(s, 3, *i);
        } else if (const float* f = std::get_if<float>(&entry.value)) {
            sqlite3_bind_double(s, 3, static_cast<double>(*f));
        } else {
            const std::string& text = std::get<std::string>(entry.value);
            sqlite3_bind_text64(s, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
    }
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
}

bool SettingsStore::Commit() {
    if (!HasPendingChanges()) return true;
    if (!db_) {
        // Only when even an in-memory database could not be made: the values live in
        // the table alone, so there is nothing to write.
        deleteAllPending_ = false;
        for (Table::iterator it : dirty_) {
            it->second.dirty = false;
            if (!it->second.present) table_.erase(it);
        }
        dirty_.clear();
        return true;
    }

    const char* stage = "begin";
    bool ok = sqlite3_step(begin_) == SQLITE_DONE;
    sqlite3_reset(begin_);
    if (ok && deleteAllPending_) {
        stage = "delete all";
        ok = sqlite3_step(deleteAll_) == SQLITE_DONE;
        sqlite3_reset(deleteAll_);
    }
    for (size_t i = 0; ok && i < dirty_.size(); ++i) {
        stage = "write";
        ok = WriteEntry(dirty_[i]->first, dirty_[i]->second);
    }
    if (ok) {
        stage = "commit";
        ok = sqlite3_step(commit_) == SQLITE_DONE;
        sqlite3_reset(commit_);
    }

    if (!ok) {
        std::string error = sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_)) {
            sqlite3_step(rollback_);
            sqlite3_reset(rollback_);
        }
        // A lasting fault (full disk, lost permissions) would otherwise log every frame.
        if (failedCommits_++ == 0)
            Log::Error("settings store: commit to '" + path_.string() + "' failed at " + stage + " (" + error +
                       "); changes are kept and will be retried");
        return false;
    }

    deleteAllPending_ = false;
    for (Table::iterator it : dirty_) {
        it->second.dirty = false;
        if (!it->second.present) table_.erase(it);
    }
    dirty_.clear();
    if (failedCommits_ > 0) {
        Log::Info("settings store: commit succeeded after " + std::to_string(failedCommits_) + " failed attempt(s)");
        failedCommits_ = 0;
    }
    return true;
}

}  // namespace sw
