#include "engine/store/SettingsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"
#include "engine/store/SqliteMemory.h"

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

// Only a file that is not a database of ours is moved aside: SQLite calls it not a
// database or damaged (the schema checks report the same), or it is not a file at all.
// A healthy save that merely cannot be written or read now stays where it is.
bool IsUnusableFile(int sqliteCode, const fs::path& file) {
    const int code = sqliteCode & 0xff;
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) return true;
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    return !ec && fs::exists(st) && !fs::is_regular_file(st);
}

// A file: URI for a path, with the characters a URI gives meaning to escaped.
std::string FileUri(const fs::path& file, const char* query) {
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        if (c == '%' || c == '?' || c == '#' || c <= ' ' || c >= 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?" + query;
}

// Whether this process may write the file (or create it) and its journal beside it. Asked
// before SQLite opens a file it cannot write: it would fall back to reading it and leave
// a read-only journal index behind that keeps the file unwritable afterwards.
bool Writable(const fs::path& file) {
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (::access(dir.c_str(), W_OK) != 0) return false;
    return ::access(file.c_str(), W_OK) == 0 || errno == ENOENT;
}

const char* TypeName(int index) {
    static constexpr const char* kNames[] = {"an int", "a float", "a string", "an unreadable value"};
    return kNames[index];
}

}  // namespace

std::unique_ptr<SettingsStore> SettingsStore::OpenInMemory() {
    std::unique_ptr<SettingsStore> store(new SettingsStore());
    std::string reason;
    int code = SQLITE_OK;
    if (!store->Connect(":memory:", Access::ReadWrite, true, reason, code))
        Log::Error("settings store: cannot open an in-memory database (" + reason + "); values are kept without one");
    return store;
}

std::unique_ptr<SettingsStore> SettingsStore::Open(const fs::path& dataDir) {
    const std::string notSaved = "; progress will not be saved this session";
    std::unique_ptr<SettingsStore> store(new SettingsStore());
    auto memoryOnly = [&](StoreState state) {
        store->state_ = state;
        return std::move(store);
    };
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        Log::Error("settings store: cannot create data directory '" + dataDir.string() + "': " + ec.message() +
                   notSaved);
        return memoryOnly(StoreState::Unsaved);
    }

    // One running game per data directory: the lock goes with the process, so a killed
    // game never leaves it behind. A file system without locks is used unlocked.
    store->dirLock_ = ::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (store->dirLock_ >= 0 && ::flock(store->dirLock_, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(store->dirLock_);
        store->dirLock_ = -1;
        if (held) {
            Log::Error("settings store: the save in '" + dataDir.string() +
                       "' is in use by another running game; nothing will be written to it");
            return memoryOnly(StoreState::InUse);
        }
    }

    const fs::path file = dataDir / "save.db";
    std::string reason = "no write permission";
    int code = SQLITE_READONLY;
    if (Writable(file) && store->Connect(file.string(), Access::ReadWrite, true, reason, code)) {
        store->path_ = file;
        return store;
    }

    if (!IsUnusableFile(code, file)) {
        // Healthy as far as anyone can tell, but not writable (or not readable) now.
        store->path_ = file;
        if (!PathExists(file)) {
            Log::Error("settings store: cannot create '" + file.string() + "': " + reason +
                       "; progress will not be saved until it can be written (retrying)");
            return memoryOnly(StoreState::ReadOnly);
        }
        std::string readReason;
        if (store->ReadOnlyLoad(file, readReason)) {
            Log::Error("settings store: cannot write '" + file.string() + "' (" + reason +
                       "); playing from it, but progress will not be saved until it can be written (retrying)");
            return memoryOnly(StoreState::ReadOnly);
        }
        store->path_.clear();
        Log::Error("settings store: cannot read '" + file.string() + "' (" + readReason +
                   "); it is left untouched" + notSaved);
        return memoryOnly(StoreState::Unsaved);
    }

    std::string moveError;
    std::optional<fs::path> moved = MoveAside(file, moveError);
    if (!moved) {
        Log::Error("settings store: cannot use '" + file.string() + "': " + reason + "; " + moveError + notSaved);
        return memoryOnly(StoreState::Unsaved);
    }
    Log::Error("settings store: cannot use '" + file.string() + "': " + reason + "; moved it aside to '" +
               moved->string() + "' and started with fresh settings");

    if (store->Connect(file.string(), Access::ReadWrite, true, reason, code)) {
        store->path_ = file;
        return store;
    }
    Log::Error("settings store: cannot create a fresh '" + file.string() + "': " + reason +
               "; progress will not be saved until it can be written (retrying)");
    store->path_ = file;
    return memoryOnly(StoreState::ReadOnly);
}

bool SettingsStore::ReadOnlyLoad(const fs::path& file, std::string& reason) {
    // With no journal left over the main file is the whole save, and reading it as
    // immutable leaves nothing behind; a journal needs a read-only connection, which
    // creates its index files (if the folder lets it).
    std::error_code ec;
    const fs::path wal = file.string() + "-wal";
    const bool journal = fs::exists(wal, ec) && fs::file_size(wal, ec) > 0;
    int code = SQLITE_OK;
    const bool ok = journal ? Connect(FileUri(file, "mode=ro"), Access::ReadOnly, true, reason, code)
                            : Connect(FileUri(file, "immutable=1"), Access::Immutable, true, reason, code);
    Close();
    return ok;
}

bool SettingsStore::TryReopenForWriting() {
    const auto now = std::chrono::steady_clock::now();
    if (lastRetry_ != std::chrono::steady_clock::time_point{} && now - lastRetry_ < retryInterval_) return false;
    lastRetry_ = now;
    std::string reason;
    int code = SQLITE_OK;
    if (!Writable(path_) || !Connect(path_.string(), Access::ReadWrite, false, reason, code)) return false;
    state_ = StoreState::Writable;
    Log::Info("settings store: '" + path_.string() + "' can be written again; saving resumes");
    return true;
}

bool SettingsStore::Connect(const std::string& file, Access access, bool load, std::string& reason,
                            int& sqliteCode) {
    InstallSqliteMemory();
    const bool inMemory = file == ":memory:";
    const bool writing = access == Access::ReadWrite;
    auto fail = [&](std::string why, int rc) {
        reason = std::move(why);
        sqliteCode = rc & 0xff;
        Close();
        return false;
    };

    const int flags = writing ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK)
        return fail(std::string("cannot open: ") + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)), rc);
    // Another process holding the write lock briefly should not cost a frame's commit.
    sqlite3_busy_timeout(db_, 100);

    // Until the file has passed every check, closing must not checkpoint or delete its
    // journal: a file that fails is moved aside exactly as it was found.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    bool missingTable = false;
    if (!inMemory) {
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
    if (int code = SQLITE_CORRUPT; !CheckSchema(missingTable, reason, code)) return fail(reason, code);
    if (!writing) {
        if (load && !missingTable && !Load(reason)) return fail(reason, sqlite3_errcode(db_));
        return true;
    }
    if (!inMemory && sqlite3_db_readonly(db_, "main") == 1) return fail("the file is read-only", SQLITE_READONLY);

    if (!inMemory) {
        // Set before the switch to WAL. A file without the table holds no progress yet: it
        // is made without syncing (switching it to WAL and creating the table would sync
        // the file, its journals and the folder five times), as a crash meanwhile loses
        // nothing and leaves a file that is moved aside or made again at the next start.
        rc = sqlite3_exec(db_, missingTable ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL", nullptr, nullptr,
                          nullptr);
        if (rc != SQLITE_OK) return fail(std::string("cannot set synchronous mode: ") + sqlite3_errmsg(db_), rc);
        Query wal(db_, "PRAGMA journal_mode=WAL");
        int step = wal.Step();
        if (step != SQLITE_ROW) return fail(std::string("cannot enable WAL: ") + sqlite3_errmsg(db_), step);
        std::string mode = wal.Text(0);
        if (!EqualsNoCase(mode, "wal")) return fail("cannot enable WAL (journal mode is " + mode + ")", SQLITE_ERROR);
        // WAL defaults to synchronous FULL; NORMAL (set above, and kept by the switch)
        // keeps commits cheap and still never tears the file when the process dies.
        // Every commit adds a page to the log: it is copied back into the file every
        // kLogPages pages and cut back to kLogBytes when it starts over, so the pair of
        // files stays small on a small disk instead of growing to SQLite's 4 MB default.
        const std::string bound = "PRAGMA wal_autocheckpoint=" + std::to_string(kLogPages) +
                                  "; PRAGMA journal_size_limit=" + std::to_string(kLogBytes);
        rc = sqlite3_exec(db_, bound.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(std::string("cannot bound the log: ") + sqlite3_errmsg(db_), rc);
    }
    if (missingTable) {
        rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(std::string("cannot create the settings table: ") + sqlite3_errmsg(db_), rc);
        if (!inMemory) {
            rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return fail(std::string("cannot set synchronous mode: ") + sqlite3_errmsg(db_), rc);
        }
    }
    if (!inMemory) {
        // Whether the file can really be written is only known by taking the write lock.
        rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(sqlite3_errmsg(db_), rc);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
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

    if (load && !Load(reason)) return fail(reason, sqlite3_errcode(db_));
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return true;
}

bool SettingsStore::CheckSchema(bool& missing, std::string& reason, int& code) {
    Query master(db_, "SELECT type FROM sqlite_master WHERE name = 'settings'");
    int step = master.Step();
    missing = step == SQLITE_DONE;
    if (missing) return true;
    if (step != SQLITE_ROW) {
        reason = sqlite3_errmsg(db_);
        code = step;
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
        if (step != SQLITE_DONE) code = step;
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
    unreadableRaw_.clear();
    dirty_.clear();
    Query rows(db_, "SELECT key, type, value FROM settings");
    int step;
    int skipped = 0;
    std::string skippedKeys;
    while ((step = rows.Step()) == SQLITE_ROW) {
        sqlite3_stmt* s = rows.Get();
        const int storage = sqlite3_column_type(s, 2);
        // A value that cannot be read stays a key without one: it still exists (a flag
        // that cannot be read is not the same as no flag), and reads give the default.
        Value value{std::monostate{}};
        switch (sqlite3_column_int64(s, 1)) {
            case static_cast<int>(Type::Int): {
                sqlite3_int64 v = sqlite3_column_int64(s, 2);
                if (storage == SQLITE_INTEGER && v >= std::numeric_limits<int32_t>::min() &&
                    v <= std::numeric_limits<int32_t>::max())
                    value.emplace<int32_t>(static_cast<int32_t>(v));
                break;
            }
            case static_cast<int>(Type::Float):
                if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)
                    value.emplace<float>(static_cast<float>(sqlite3_column_double(s, 2)));
                break;
            case static_cast<int>(Type::String):
                if (storage == SQLITE_TEXT || storage == SQLITE_BLOB) value.emplace<std::string>(rows.Text(2));
                break;
            default:
                break;
        }
        if (std::holds_alternative<std::monostate>(value)) {
            if (skipped++ < 5) skippedKeys += (skipped > 1 ? ", '" : "'") + rows.Text(0) + "'";
            // What the row held, for the message of whoever reads the key.
            unreadableRaw_.insert_or_assign(rows.Text(0), "type " + std::to_string(sqlite3_column_int64(s, 1)) +
                                                              ", value '" + rows.Text(2) + "'");
        }
        table_.insert_or_assign(rows.Text(0), Entry{std::move(value), true, false});
    }
    if (step != SQLITE_DONE) {
        reason = std::string("cannot read settings: ") + sqlite3_errmsg(db_);
        table_.clear();
        return false;
    }
    dirty_.reserve(table_.size());  // as in Prepare
    // A row we cannot read is left in the file untouched; it is replaced if the key is set.
    if (skipped > 0)
        Log::Warning("settings store: " + std::to_string(skipped) + " unreadable value(s) read as their defaults: " +
                     skippedKeys + (skipped > 5 ? ", ..." : ""));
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
    if (dirLock_ >= 0) ::close(dirLock_);
}

bool SettingsStore::HasKey(std::string_view key) const {
    auto it = table_.find(key);
    return it != table_.end() && it->second.present;
}

StoredType SettingsStore::TypeOf(std::string_view key) const {
    auto it = table_.find(key);
    if (it == table_.end() || !it->second.present) return StoredType::Missing;
    static constexpr StoredType kTypes[] = {StoredType::Int, StoredType::Float, StoredType::String,
                                            StoredType::Unreadable};
    return kTypes[it->second.value.index()];
}

template <class T>
const T* SettingsStore::Read(std::string_view key, const char* wanted) const {
    auto it = table_.find(key);
    if (it == table_.end() || !it->second.present) return nullptr;
    if (const T* v = std::get_if<T>(&it->second.value)) return v;
    if (std::find(reportedKeys_.begin(), reportedKeys_.end(), key) == reportedKeys_.end()) {
        reportedKeys_.emplace_back(key);
        Log::Warning("settings store: '" + std::string(key) + "' holds " + TypeName(static_cast<int>(it->second.value.index())) +
                     " (" + RawText(key) + "), not " + wanted + "; reading the default");
    }
    return nullptr;
}

std::string SettingsStore::RawText(std::string_view key) const {
    auto it = table_.find(key);
    if (it == table_.end() || !it->second.present) return "missing";
    std::string text;
    if (const int32_t* i = std::get_if<int32_t>(&it->second.value)) {
        text = std::to_string(*i);
    } else if (const float* f = std::get_if<float>(&it->second.value)) {
        text = std::to_string(*f);
    } else if (const std::string* str = std::get_if<std::string>(&it->second.value)) {
        text = "'" + *str + "'";
    } else {
        auto raw = unreadableRaw_.find(key);
        text = raw != unreadableRaw_.end() ? raw->second : "unreadable";
    }
    constexpr size_t kShown = 80;  // a damaged row may hold anything, of any length
    if (text.size() > kShown) text = text.substr(0, kShown) + "...";
    return text;
}

int32_t SettingsStore::GetInt(std::string_view key, int32_t def) const {
    const int32_t* v = Read<int32_t>(key, "an int");
    return v ? *v : def;
}

float SettingsStore::GetFloat(std::string_view key, float def) const {
    const float* v = Read<float>(key, "a float");
    return v ? *v : def;
}

std::string SettingsStore::GetString(std::string_view key, std::string def) const {
    const std::string* v = Read<std::string>(key, "a string");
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

void SettingsStore::Prepare(std::string_view key) {
    if (table_.find(key) != table_.end()) return;
    table_.emplace(std::string(key), Entry{Value{}, false, false});
    // Every key may change before one commit: the list of changes never grows in play.
    dirty_.reserve(table_.size());
}

void SettingsStore::RebuildDirtyList() {
    dirty_.clear();
    for (auto it = table_.begin(); it != table_.end(); ++it)
        if (it->second.dirty) dirty_.push_back(it);
}

void SettingsStore::DeleteAll() {
    table_.clear();
    dirty_.clear();
    deleteAllPending_ = true;
}

bool SettingsStore::WriteEntry(const std::string& key, const Entry& entry) {
    if (entry.present && std::holds_alternative<std::monostate>(entry.value)) return true;  // left as it is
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
    if (!db_ && state_ == StoreState::ReadOnly) TryReopenForWriting();
    if (state_ != StoreState::Writable) return false;  // said so when the store was opened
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
    bool ok = WriteTransaction(stage);
    if (!ok && (sqlite3_errcode(db_) & 0xff) == SQLITE_FULL) {
        // A full disk: the log is copied back into the file and cut to nothing, which
        // frees its space, and the changes are tried once more at once.
        Rollback();
        sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        stage = "begin";
        ok = WriteTransaction(stage);
    }

    if (!ok) {
        std::string error = sqlite3_errmsg(db_);
        Rollback();
        // A lasting fault (full disk, lost permissions) would otherwise log every frame.
        if (failedCommits_++ == 0)
            Log::Error("settings store: commit to '" + path_.string() + "' failed at " + stage + " (" + error +
                       "); progress is not being saved: changes are kept and will be retried");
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

void SettingsStore::Rollback() {
    if (sqlite3_get_autocommit(db_)) return;
    sqlite3_step(rollback_);
    sqlite3_reset(rollback_);
}

bool SettingsStore::WriteTransaction(const char*& stage) {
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
    return ok;
}

}  // namespace sw

namespace sw {

struct SettingsStore::Transaction::Snapshot {
    Table table;
    bool deleteAllPending = false;
};

SettingsStore::Transaction::Transaction(SettingsStore& store)
    : store_(store), before_(new Snapshot{store.table_, store.deleteAllPending_}) {}

SettingsStore::Transaction::~Transaction() {
    if (!before_) return;
    store_.table_ = std::move(before_->table);
    store_.deleteAllPending_ = before_->deleteAllPending;
    store_.RebuildDirtyList();
}

bool SettingsStore::Transaction::Commit() {
    before_.reset();
    return store_.Commit();
}

}  // namespace sw
