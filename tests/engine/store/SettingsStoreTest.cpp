/*
 * Runs SettingsStore against real SQLite files: tests set values, commit, close the store, then
 * reopen it or read the file through a separate plain connection. Each fixture test has its own
 * folder, and captured log messages show what the store reported. A store must be destroyed before
 * its folder is opened again, because a second one comes up as InUse and writes nothing; hence the
 * inner blocks and reset() calls. Tests that need a killed process, another user or a file size
 * limit fork a child, and the parent judges it by its exit status and by the file left behind.
 */
#include "engine/store/SettingsStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

#include "engine/core/Log.h"
#include "engine/store/StoreSystem.h"
#include "tests/support/FileText.h"

namespace fs = std::filesystem;

namespace sw {
namespace {

// A plain connection to the file, to look at it the way any other program would.
class RawDb {
public:
    // SQLite creates a missing database file but not a missing folder. MakeWithSql relies on the
    // first, so its callers create the folder beforehand.
    explicit RawDb(const fs::path& file) { EXPECT_EQ(sqlite3_open(file.string().c_str(), &db_), SQLITE_OK); }
    ~RawDb() { sqlite3_close(db_); }
    // The object owns the connection; a copy would close the same handle twice.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    int Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    // First column of the first row, or "<none>".
    std::string Text(const char* sql) {
        sqlite3_stmt* s = nullptr;
        std::string out = "<none>";
        // A failed prepare leaves no statement to finalize. The error text is returned as the
        // value, so a failing comparison prints the reason.
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) return std::string("<error> ") + sqlite3_errmsg(db_);
        // An SQL NULL comes back as a null pointer and counts as no row. The text belongs to the
        // statement, so it is copied into out before the finalize below.
        if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

using sw::test::ReadFile;

// Replaces the whole content, in binary so that the bytes land unchanged. The folder must already
// exist.
void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The generator's sequence is fixed by the C++ standard, so the same seed gives the same bytes on
// each run, and different seeds give files that can be told apart.
std::string Garbage(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Gives each test a private folder, removed before and after it. SetUp does not create the folder:
// Open does that itself, and tests that place a file there first must create it.
class SettingsStoreFile : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test programs running at the same time out of each other's folders.
        std::string name = std::string(info->name()) + "_" + std::to_string(getpid());
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = fs::temp_directory_path() / "sw_store_tests" / name;
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path File() const { return dir_ / "save.db"; }
    // Files moved aside, main database files only (not their -wal/-shm).
    std::vector<fs::path> MovedAside() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            std::string n = e.path().filename().string();
            bool companion = n.ends_with("-wal") || n.ends_with("-shm");
            if (n.starts_with("save.db.corrupt-") && !companion) out.push_back(e.path());
        }
        // Directory iteration has no fixed order, so the list is sorted to make the result
        // repeatable.
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
};

TEST_F(SettingsStoreFile, ValuesSurviveCommitAndReopen) {
    // Picks values that a detour through text or a wider type could alter: negative zero, a
    // subnormal, the largest float and infinity.
    const float kFloats[] = {0.0f, -0.0f, 0.1f, -3.5e-41f /* subnormal */, std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::infinity()};
    // The explicit length of 10 keeps the zero byte and what follows it; built from the bare
    // literal, the string would stop at "nul". The last key below does the same with length 3.
    const std::string kStrings[] = {"", "gift workshop", "snow \xe2\x9d\x84", std::string("nul\0inside", 10)};
    // Keys carry characters that would break SQL pasted into a statement.
    const std::string kKeys[] = {"plain", "it's", "x'); DROP TABLE settings; --", "", std::string("k\0z", 3)};
    const fs::path nested = dir_ / "nested" / "deeper";
    {
        auto store = SettingsStore::Open(nested);
        ASSERT_FALSE(store->IsInMemory());
        store->SetInt("int.min", std::numeric_limits<int32_t>::min());
        store->SetInt("int.max", std::numeric_limits<int32_t>::max());
        store->SetInt("int.zero", 0);
        for (size_t i = 0; i < std::size(kFloats); ++i) store->SetFloat("float." + std::to_string(i), kFloats[i]);
        for (size_t i = 0; i < std::size(kStrings); ++i) store->SetString("string." + std::to_string(i), kStrings[i]);
        for (size_t i = 0; i < std::size(kKeys); ++i) store->SetInt(kKeys[i], static_cast<int32_t>(i) + 100);
        // Reads see writes before they are committed.
        EXPECT_EQ(store->GetInt("int.max"), std::numeric_limits<int32_t>::max());
        EXPECT_TRUE(store->HasPendingChanges());
        EXPECT_TRUE(store->Commit());
        EXPECT_FALSE(store->HasPendingChanges());
    }

    auto store = SettingsStore::Open(nested);
    EXPECT_EQ(store->GetInt("int.min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store->GetInt("int.max"), std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(store->HasKey("int.zero"));
    for (size_t i = 0; i < std::size(kFloats); ++i) {
        // The default is 42, a value not in the list, so a missing key cannot pass for a stored
        // zero.
        float got = store->GetFloat("float." + std::to_string(i), 42.0f);
        // Compares bytes because 0.0f == -0.0f is true, and a lost sign would go unnoticed.
        EXPECT_EQ(std::memcmp(&got, &kFloats[i], sizeof got), 0) << "float " << i << " read back as " << got;
    }
    for (size_t i = 0; i < std::size(kStrings); ++i)
        EXPECT_EQ(store->GetString("string." + std::to_string(i), "default"), kStrings[i]) << "string " << i;
    for (size_t i = 0; i < std::size(kKeys); ++i) EXPECT_EQ(store->GetInt(kKeys[i]), static_cast<int32_t>(i) + 100);

    // A key read as another type gives the default; a missing key too.
    EXPECT_EQ(store->GetInt("string.1", -7), -7);
    // An int is not converted for a float read, although the conversion would be possible; the
    // stored type has to match.
    EXPECT_EQ(store->GetFloat("int.max", 2.5f), 2.5f);
    EXPECT_EQ(store->GetString("float.2", "def"), "def");
    EXPECT_EQ(store->GetInt("missing", 9), 9);
    EXPECT_FALSE(store->HasKey("missing"));

    // The file is what other tools expect to find.
    store.reset();
    RawDb raw(nested / "save.db");
    EXPECT_EQ(raw.Text("SELECT sql FROM sqlite_master WHERE name = 'settings'"),
              "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL) WITHOUT ROWID");
    // WAL mode is recorded in the database file itself, so a fresh connection that never asked for
    // it reports it too.
    EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "wal");
    // Ordered by key the rows are float.2, int.zero, string.1, so "1,0,2" pins the stored type
    // numbers: 0 for int, 1 for float, 2 for string. Changing them would make existing saves
    // unreadable.
    EXPECT_EQ(raw.Text("SELECT group_concat(type) FROM (SELECT type FROM settings WHERE key IN "
                       "('int.zero', 'float.2', 'string.1') ORDER BY key)"),
              "1,0,2");
}

TEST_F(SettingsStoreFile, ChangingTypeReplacesTheValue) {
    {
        auto store = SettingsStore::Open(dir_);
        store->SetInt("k", 5);
        store->SetString("k", "five");
        // A key has one value of one type, so setting the string drops the int at once, before any
        // commit.
        EXPECT_EQ(store->GetInt("k", -1), -1);
        EXPECT_EQ(store->GetString("k"), "five");
    }
    auto store = SettingsStore::Open(dir_);
    EXPECT_EQ(store->GetString("k"), "five");  // the destructor committed
    EXPECT_EQ(store->GetInt("k", -1), -1);
}

TEST_F(SettingsStoreFile, DeletesPersist) {
    {
        auto store = SettingsStore::Open(dir_);
        for (const char* k : {"a", "b", "c"}) store->SetInt(k, 1);
        ASSERT_TRUE(store->Commit());
        store->DeleteKey("b");
        // Deleting a key that does not exist must neither fail nor disturb the commit below.
        store->DeleteKey("never-set");
        store->SetInt("d", 4);
        store->DeleteKey("d");  // set and deleted inside one frame: nothing reaches the file
        // The delete shows in reads before it is committed.
        EXPECT_FALSE(store->HasKey("b"));
        ASSERT_TRUE(store->Commit());
    }
    {
        auto store = SettingsStore::Open(dir_);
        EXPECT_TRUE(store->HasKey("a"));
        EXPECT_FALSE(store->HasKey("b"));
        EXPECT_TRUE(store->HasKey("c"));
        EXPECT_FALSE(store->HasKey("d"));
        store->DeleteAll();
        EXPECT_FALSE(store->HasKey("a"));
        ASSERT_TRUE(store->Commit());
    }
    {
        auto store = SettingsStore::Open(dir_);
        for (const char* k : {"a", "b", "c", "d"}) EXPECT_FALSE(store->HasKey(k)) << k;
        // Values set after a delete-all in the same frame are kept.
        store->SetInt("x", 1);
        ASSERT_TRUE(store->Commit());
        store->SetInt("y", 2);
        // At this point x is in the file and y is only pending. The delete-all has to remove both,
        // while z, set after it, stays; order within one frame counts.
        store->DeleteAll();
        store->SetInt("z", 3);
        ASSERT_TRUE(store->Commit());
    }
    auto store = SettingsStore::Open(dir_);
    EXPECT_FALSE(store->HasKey("x"));
    EXPECT_FALSE(store->HasKey("y"));
    EXPECT_EQ(store->GetInt("z"), 3);
    // Counts rows through a second connection while the store is still open. The key lookups above
    // could miss a leftover row under another name; the count cannot.
    EXPECT_EQ(RawDb(File()).Text("SELECT count(*) FROM settings"), "1");
}

// Room made at load for keys written later: the keys stay missing and out of the file
// until set, and a set one is saved like any other, whatever its type.
TEST_F(SettingsStoreFile, PreparedKeysStayMissingUntilSetAndOnlySetOnesReachTheFile) {
    {
        auto store = SettingsStore::Open(dir_);
        store->SetInt("kept", 7);
        ASSERT_TRUE(store->Commit());
        // "kept" already has a value, which Prepare must leave alone; the other four have none.
        for (const char* k : {"kept", "int", "float", "string", "unused"}) store->Prepare(k);
        EXPECT_EQ(store->GetInt("kept"), 7);
        for (const char* k : {"int", "float", "string", "unused"}) {
            EXPECT_FALSE(store->HasKey(k)) << k;
            EXPECT_EQ(store->TypeOf(k), StoredType::Missing) << k;
            EXPECT_EQ(store->GetInt(k, 5), 5) << k;
        }
        store->DeleteKey("unused");
        // Neither preparing keys nor deleting one that was prepared but never set counts as a
        // change.
        EXPECT_FALSE(store->HasPendingChanges());
        store->SetInt("int", 0);  // the value a prepared key starts from, still a change
        store->SetFloat("float", 0.5f);
        store->SetString("string", "a string longer than a short one");
        // Only int, float and string were set; the prepared "unused" is not counted.
        EXPECT_EQ(store->PendingChangeCount(), 3u);
        ASSERT_TRUE(store->Commit());
    }
    auto store = SettingsStore::Open(dir_);
    EXPECT_EQ(store->GetInt("kept"), 7);
    EXPECT_EQ(store->TypeOf("int"), StoredType::Int);
    EXPECT_EQ(store->GetInt("int", 5), 0);
    EXPECT_EQ(store->GetFloat("float"), 0.5f);
    EXPECT_EQ(store->GetString("string"), "a string longer than a short one");
    EXPECT_FALSE(store->HasKey("unused"));
    // The committed "kept" plus the three set later; a row for "unused" would make it 5.
    EXPECT_EQ(RawDb(File()).Text("SELECT count(*) FROM settings"), "4");
}

TEST_F(SettingsStoreFile, CommitIsANoOpWhenNothingChanged) {
    auto store = SettingsStore::Open(dir_);
    EXPECT_FALSE(store->HasPendingChanges());
    // With nothing to write, Commit still reports success, so a caller may call it every frame
    // without checking first.
    EXPECT_TRUE(store->Commit());
    store->SetInt("level", 3);
    store->SetFloat("volume", 0.5f);
    store->SetString("name", "elf");
    ASSERT_TRUE(store->Commit());
    // Writing back the values already held is not a change.
    store->SetInt("level", 3);
    store->SetFloat("volume", 0.5f);
    store->SetString("name", "elf");
    store->DeleteKey("absent");
    EXPECT_FALSE(store->HasPendingChanges());
    // The store tracks that a key was written since the last commit, not whether its final value
    // differs from the file's. Going 0.5, -0.0, 0.5 therefore leaves a pending change.
    store->SetFloat("volume", -0.0f);
    store->SetFloat("volume", 0.5f);  // changed and changed back: written again, harmless
    EXPECT_TRUE(store->HasPendingChanges());
}

TEST_F(SettingsStoreFile, FailedCommitKeepsChangesForTheNextOne) {
    auto store = SettingsStore::Open(dir_);
    store->SetInt("gone", 1);
    ASSERT_TRUE(store->Commit());

    RawDb other(File());
    // Takes SQLite's single write lock without writing anything, so the store's commits fail while
    // the file itself stays intact.
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);  // holds the write lock

    ScopedLogCapture log;
    store->SetInt("coins", 250);
    store->SetString("note", "kept");
    store->DeleteKey("gone");
    EXPECT_FALSE(store->Commit());
    // The second failure is there for the log check below, which expects one message for both.
    EXPECT_FALSE(store->Commit());
    EXPECT_TRUE(store->HasPendingChanges());
    // Reads go on giving the new values, and the deleted key stays gone, although none of it has
    // reached the file.
    EXPECT_EQ(store->GetInt("coins"), 250);
    EXPECT_FALSE(store->HasKey("gone"));
    EXPECT_TRUE(Log::Contains(File().string(), LogLevel::Error));
    EXPECT_EQ(log.Count("commit to"), 1u) << "a lasting failure is reported once, not every frame";

    ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);
    // Nothing is set again after the lock is released: this commit has to write the changes kept
    // from the failed ones, two sets and a delete.
    EXPECT_TRUE(store->Commit());
    EXPECT_FALSE(store->HasPendingChanges());
    store.reset();

    auto reopened = SettingsStore::Open(dir_);
    EXPECT_EQ(reopened->GetInt("coins"), 250);
    EXPECT_EQ(reopened->GetString("note"), "kept");
    EXPECT_FALSE(reopened->HasKey("gone"));
}

// A child commits frames without end and reports each number through a pipe after its commit
// succeeds. The parent kills it at an arbitrary moment, then checks that the file is intact, holds
// at least the last reported frame and contains no half-written one. Three rounds run on the same
// file, so later rounds start from a save that has already survived a kill.
TEST_F(SettingsStoreFile, KilledWriterLosesAtMostItsLastFrame) {
    int32_t startFrame = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            Log::SetStderrEnabled(false);
            auto store = SettingsStore::Open(dir_);
            // Goes on from the frame the previous round left in the file. The loop has no exit of
            // its own: the child ends by the kill, or by _exit with a code that names the failed
            // step.
            for (int32_t n = store->GetInt("frame") + 1;; ++n) {
                store->SetInt("frame", n);
                store->SetInt("double", 2 * n);
                store->SetFloat("half", static_cast<float>(n) * 0.5f);
                store->SetString("label", "frame " + std::to_string(n));
                // Spreads the frames over 40 slots, so the file also holds the recent history and
                // a lost older commit would show.
                store->SetInt("slot." + std::to_string(n % 40), n);
                if (!store->Commit()) _exit(2);
                // Sent only after Commit returned true, so each number the parent reads is a frame
                // that must be in the file.
                if (write(fds[1], &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(3);
            }
        }
        // While the parent held its own copy of the write end, reading would never reach end of
        // file after the child's death, and the draining loop below would hang.
        close(fds[1]);

        // Let the child run some frames, then kill it wherever it happens to be.
        int32_t lastReported = 0;
        // At least 150, 187 and 224 further frames in the three rounds, so each kill meets a log
        // of a different length.
        const int32_t target = startFrame + 150 + 37 * round;
        int32_t n;
        while (lastReported < target && read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n))
            lastReported = n;
        std::mt19937 rng(static_cast<unsigned>(round));
        // Waits 0 to 3000 microseconds, so the kill can fall inside a commit or between two. The
        // seed is the round number, but where the child has got to still varies.
        usleep(std::uniform_int_distribution<unsigned>(0, 3000)(rng));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Exit code 2 would mean a failed commit and 3 a failed pipe write; either would make the
        // rest of the round meaningless.
        ASSERT_TRUE(WIFSIGNALED(status)) << "child stopped by itself, exit code " << WEXITSTATUS(status);
        while (read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) lastReported = n;
        close(fds[0]);
        // The loop above drained the numbers still in the pipe when the child died, so
        // lastReported is now the last frame it confirmed.
        ASSERT_GE(lastReported, target);

        {
            // Checked through a plain connection before the store opens the file, so nothing the
            // store does on opening can hide damage.
            RawDb raw(File());
            EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
        }
        ScopedLogCapture log;
        auto store = SettingsStore::Open(dir_);
        EXPECT_FALSE(store->IsInMemory());
        EXPECT_FALSE(Log::Contains("settings store", LogLevel::Warning));
        const int32_t frame = store->GetInt("frame");
        // The file may be ahead of the report: a child killed after committing frame 151 but
        // before writing it to the pipe leaves lastReported at 150 and frame at 151.
        EXPECT_GE(frame, lastReported);
        // Every key holds the same frame: no commit was half applied.
        EXPECT_EQ(store->GetInt("double"), 2 * frame);
        EXPECT_EQ(store->GetFloat("half"), static_cast<float>(frame) * 0.5f);
        EXPECT_EQ(store->GetString("label"), "frame " + std::to_string(frame));
        // Walks back through the slots. At frame 187, slot 27 holds 187, slot 26 holds 186, and so
        // on to slot 28 with 148. Frames start at 1, so the second condition stops the walk when
        // fewer than 40 have run.
        for (int32_t back = 0; back < 40 && frame - back > 0; ++back)
            EXPECT_EQ(store->GetInt("slot." + std::to_string((frame - back) % 40)), frame - back);
        startFrame = frame;
    }
}

// One kind of unusable file. make is a plain function pointer, so the table can hold both named
// functions and lambdas without captures.
struct DamagedCase {
    const char* name;
    void (*make)(const fs::path& file);
    const char* reason;  // fragment of the logged reason
};

void MakeGarbage(const fs::path& file) { WriteFile(file, Garbage(10000, 1)); }

// The connection closes on return, so the store can open the file afterwards. A failed assertion
// leaves only this helper; the calling test carries on, marked as failed.
void MakeWithSql(const fs::path& file, const char* sql) {
    RawDb raw(file);
    ASSERT_EQ(raw.Exec(sql), SQLITE_OK);
}

void MakeDamagedPages(const fs::path& file) {
    {
        auto store = SettingsStore::Open(file.parent_path());
        // 400 values of 120 characters are 48,000 bytes, enough to reach well past the blocks
        // overwritten below.
        for (int i = 0; i < 400; ++i) store->SetString("key." + std::to_string(i), std::string(120, 'a' + i % 26));
        ASSERT_TRUE(store->Commit());
    }  // closing checkpoints everything into the main file
    std::string bytes = ReadFile(file);
    ASSERT_GT(bytes.size(), 4096u * 6);
    // Overwrites bytes 12288 to 20479, the fourth and fifth blocks of 4096. The start of the file
    // with its header stays whole, so it still looks like a database and the damage has to be
    // found further in. The size check above ensures that the range lies inside the file.
    bytes.replace(4096 * 3, 4096 * 2, Garbage(4096 * 2, 2));
    WriteFile(file, bytes);
}

TEST_F(SettingsStoreFile, UnusableFileIsMovedAsideAndReplaced) {
    const DamagedCase cases[] = {
        {"garbage bytes", MakeGarbage, "not a database"},
        {"damaged pages", MakeDamagedPages, "damaged"},
        {"other columns", [](const fs::path& f) { MakeWithSql(f, "CREATE TABLE settings(key TEXT, value TEXT)"); },
         "wrong schema"},
        {"rowid table",
         [](const fs::path& f) {
             // The columns are exactly the expected ones; only WITHOUT ROWID is missing. The check
             // must therefore look at more than column names and types.
             MakeWithSql(f,
                         "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL)");
         },
         "wrong schema"},
        {"settings is a view",
         [](const fs::path& f) { MakeWithSql(f, "CREATE TABLE t(x); CREATE VIEW settings AS SELECT x FROM t"); },
         "wrong schema"},
        {"a directory", [](const fs::path& f) { fs::create_directories(f / "inside"); }, ""},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.make(File());
        const bool isDir = fs::is_directory(File());
        // Read before Open, which moves the file away. A directory has no bytes to compare, so its
        // inner entry is checked later.
        const std::string original = isDir ? "" : ReadFile(File());

        ScopedLogCapture log;
        {
            auto store = SettingsStore::Open(dir_);
            EXPECT_FALSE(store->IsInMemory());
            EXPECT_TRUE(Log::Contains("cannot use '" + File().string() + "'", LogLevel::Error));
            EXPECT_TRUE(Log::Contains(c.reason, LogLevel::Error));
            EXPECT_TRUE(Log::Contains("moved it aside", LogLevel::Error));
            EXPECT_EQ(store->GetInt("level", -1), -1);
            // Left for the destructor to commit. Reading it back at the end of the loop shows that
            // the replacement store really saves to the file.
            store->SetInt("level", 2);
        }
        std::vector<fs::path> moved = MovedAside();
        // An assertion, because the checks below use the first entry.
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_TRUE(Log::Contains(moved[0].string(), LogLevel::Error));
        if (isDir)
            EXPECT_TRUE(fs::exists(moved[0] / "inside"));
        else
            EXPECT_TRUE(ReadFile(moved[0]) == original) << "the old file must be kept byte for byte";

        auto store = SettingsStore::Open(dir_);
        EXPECT_EQ(store->GetInt("level"), 2);
    }
}

TEST_F(SettingsStoreFile, MovingAsideNeverOverwritesAnEarlierCopy) {
    fs::create_directories(dir_);
    const std::string first = Garbage(3000, 10), second = Garbage(3000, 11);
    WriteFile(File(), first);
    // A leftover journal beside the garbage. If it stayed behind, SQLite could take it for the
    // journal of the fresh database of the same name.
    WriteFile(dir_ / "save.db-wal", "old journal");
    SettingsStore::Open(dir_).reset();
    // Writes over the fresh database that the first Open left, so the second Open again finds an
    // unusable file.
    WriteFile(File(), second);
    SettingsStore::Open(dir_).reset();  // most likely within the same second as the first

    std::vector<fs::path> moved = MovedAside();
    ASSERT_EQ(moved.size(), 2u);
    // Two copies made within one second need not sort in the order they were made, so they are
    // told apart by content.
    std::vector<std::string> contents{ReadFile(moved[0]), ReadFile(moved[1])};
    EXPECT_TRUE(std::find(contents.begin(), contents.end(), first) != contents.end());
    EXPECT_TRUE(std::find(contents.begin(), contents.end(), second) != contents.end());
    // The companion journal went along with the first file, not into the fresh store.
    const fs::path& firstMoved = contents[0] == first ? moved[0] : moved[1];
    EXPECT_EQ(ReadFile(firstMoved.string() + "-wal"), "old journal");
}

TEST_F(SettingsStoreFile, UnreadableAndWrongTypeValuesReadAsDefaultsNamingTheKey) {
    fs::create_directories(dir_);
    // Four of these rows cannot be read: an unknown type 9, an int beyond 32 bits, text in an int
    // row and a blob in an int row. 'f' is a float row holding a whole number, which reads as 2.0,
    // and 'level as text' is a proper string that only an int read will miss.
    MakeWithSql(File(),
                "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL) "
                "WITHOUT ROWID;"
                "INSERT INTO settings VALUES('good', 0, 7), ('odd type', 9, 1), ('too big', 0, 5000000000),"
                "('text as int', 0, 'seven'), ('f', 1, 2), ('level as text', 2, 'four'), ('blob', 0, x'01')");
    ScopedLogCapture log;
    auto store = SettingsStore::Open(dir_);
    // The table has the right schema, so a few bad rows do not condemn the file.
    EXPECT_TRUE(MovedAside().empty());
    EXPECT_TRUE(Log::Contains("4 unreadable value(s)", LogLevel::Warning));
    EXPECT_TRUE(Log::Contains("'odd type'", LogLevel::Warning));
    EXPECT_EQ(store->GetInt("good"), 7);
    EXPECT_EQ(store->GetFloat("f"), 2.0f);
    // A row that cannot be read still exists: it is not the same as no value at all.
    EXPECT_TRUE(store->HasKey("odd type"));
    EXPECT_EQ(store->TypeOf("blob"), StoredType::Unreadable);
    EXPECT_EQ(store->TypeOf("level as text"), StoredType::String);
    EXPECT_EQ(store->TypeOf("absent"), StoredType::Missing);
    struct Read {
        const char* key;
        int32_t got;
    };
    // These reads are what writes the messages, so the array has to be filled before the counts
    // below.
    const Read reads[] = {{"too big", store->GetInt("too big", -1)},
                          {"level as text", store->GetInt("level as text", -1)},
                          {"f", store->GetInt("f", -1)},
                          {"blob", store->GetInt("blob", -1)}};
    for (const Read& r : reads) {
        EXPECT_EQ(r.got, -1) << r.key;
        EXPECT_EQ(log.Count("'" + std::string(r.key) + "' holds"), 1u) << r.key;
    }
    // What the row held is in the message, before anything overwrites it.
    EXPECT_EQ(log.Count("'too big' holds an unreadable value (type 0, value '5000000000')"), 1u);
    EXPECT_EQ(log.Count("'level as text' holds a string ('four')"), 1u);
    // RawText gives the stored type and value for an unreadable row, the plain value for a good
    // one, and "missing" for a key that does not exist.
    EXPECT_EQ(store->RawText("text as int"), "type 0, value 'seven'");
    EXPECT_EQ(store->RawText("good"), "7");
    EXPECT_EQ(store->RawText("absent"), "missing");
    store->GetInt("level as text", -1);
    EXPECT_EQ(log.Count("'level as text' holds"), 1u) << "each key is reported once";
    EXPECT_EQ(store->GetString("missing", "d"), "d");
    EXPECT_EQ(log.Count("'missing'"), 0u) << "a missing key is no fault";

    store->SetInt("odd type", 1);  // setting such a key replaces the row
    ASSERT_TRUE(store->Commit());
    // Type and value are both new: the row had type 9 and now has type 0 with value 1.
    EXPECT_EQ(RawDb(File()).Text("SELECT type || ':' || value FROM settings WHERE key = 'odd type'"), "0:1");
    // The commit touches only the keys that were set, so an unreadable value stays in the file as
    // it was.
    EXPECT_EQ(RawDb(File()).Text("SELECT value FROM settings WHERE key = 'too big'"), "5000000000")
        << "rows nobody set are left as they were";
}

TEST_F(SettingsStoreFile, NoUsableDirectoryKeepsValuesInMemoryAndSaysTheyAreNotSaved) {
    fs::create_directories(dir_);
    WriteFile(dir_ / "file", "x");
    ScopedLogCapture log;
    // The path runs through a regular file, so the folder cannot be created. Permissions alone
    // would not stop root, whereas this fails for any user.
    auto store = SettingsStore::Open(dir_ / "file" / "data");
    EXPECT_TRUE(store->IsInMemory());
    EXPECT_EQ(store->State(), StoreState::Unsaved);
    EXPECT_TRUE(Log::Contains((dir_ / "file" / "data").string(), LogLevel::Error));
    store->SetInt("level", 4);
    EXPECT_FALSE(store->Commit()) << "nothing was saved, and the caller must be able to tell";
    // The change stays pending because no commit ever succeeds, yet reads still give it, so the
    // game can go on.
    EXPECT_TRUE(store->HasPendingChanges());
    EXPECT_EQ(store->GetInt("level"), 4);
}

// Runs `body` as a user that file permissions apply to. As root (who may write any
// file) it runs in a child process that becomes 'nobody'; the child's failures fail the test.
template <class F>
void AsPlainUser(const fs::path& dir, F body) {
    if (geteuid() != 0) {
        body();
        return;
    }
    std::error_code ec;
    // Hands over the contents and then the folder itself, because the body changes permissions and
    // only an owner or root may do that. lchown acts on a link itself, not on its target.
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) EXPECT_EQ(lchown(e.path().c_str(), 65534, 65534), 0);
    EXPECT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    // Output still in the buffer at the fork would be printed by both processes.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // The group goes first: once setuid has given up root, the process may no longer change
        // its group.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        body();
        std::fflush(stdout);
        // Leaves without running destructors, so the child does not carry out the fixture's
        // TearDown or go on with further tests. Its failures exist only in its own memory and
        // reach the parent through the exit code.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

// Leaves a closed save with known content: the store is destroyed on return, so the caller can
// open the folder again or change its permissions.
void SaveLevelThree(const fs::path& dir) {
    auto store = SettingsStore::Open(dir);
    store->SetInt("Level_", 3);
    store->SetString("note", "kept");
    ASSERT_TRUE(store->Commit());
}

TEST_F(SettingsStoreFile, ReadableSaveThatCannotBeWrittenIsPlayedAndWrittenOnceItCanBe) {
    struct Case {
        const char* name;
        fs::perms file, folder;
    };
    const fs::perms ro = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::perms x = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    // Two ways for writing to fail. In the first the file itself refuses writes; in the second the
    // file is writable, but no new file, such as SQLite's log, can be created beside it. The
    // folder keeps its execute bits, without which the file could not be reached at all.
    const Case cases[] = {{"read-only file", ro, ro | x | fs::perms::owner_write}, {"read-only folder", ro | fs::perms::owner_write, ro | x}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        SaveLevelThree(dir_);
        fs::permissions(File(), c.file);
        fs::permissions(dir_, c.folder);
        AsPlainUser(dir_, [&] {
            ScopedLogCapture log;
            auto store = SettingsStore::Open(dir_);
            EXPECT_EQ(store->State(), StoreState::ReadOnly);
            EXPECT_EQ(store->GetInt("Level_"), 3) << "the saved progress is played";
            EXPECT_EQ(log.Count("progress will not be saved"), 1u);
            EXPECT_TRUE(MovedAside().empty()) << "a healthy save is never moved aside";
            store->SetInt("Level_", 4);
            EXPECT_FALSE(store->Commit());
            EXPECT_FALSE(store->Commit());
            EXPECT_TRUE(store->HasPendingChanges());
            // The count covers the message from opening and both failed commits together.
            EXPECT_EQ(log.Count("settings store"), 1u) << "one clear message, not one per frame";

            fs::permissions(dir_, fs::perms::owner_all);
            fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
            // The file is writable again by now, but the retry interval has not passed, so the
            // store does not try yet.
            EXPECT_FALSE(store->Commit()) << "a frame's commit retries the file only now and then";
            // An interval of 0 lets the next commit retry at once and spares the test a wait.
            store->SetRetryInterval(std::chrono::milliseconds(0));
            EXPECT_TRUE(store->Commit()) << "writes are retried";
            EXPECT_EQ(store->State(), StoreState::Writable);
            // Closes the store so that the reopened one sees the file and does not come up as
            // InUse.
            store.reset();
            auto again = SettingsStore::Open(dir_);
            EXPECT_EQ(again->GetInt("Level_"), 4);
            EXPECT_EQ(again->GetString("note"), "kept");
        });
        // Gives the folder its write permission back even if the body stopped early; without it an
        // ordinary user could not delete the contents.
        fs::permissions(dir_, fs::perms::owner_all);
    }
}

TEST_F(SettingsStoreFile, QuitTriesAReadOnlySaveAgainAtOnce) {
    SaveLevelThree(dir_);
    fs::permissions(File(), fs::perms::owner_read);
    AsPlainUser(dir_, [&] {
        ScopedLogCapture log;
        StoreSystem system(SettingsStore::Open(dir_));
        system.store().SetInt("Level_", 4);
        system.CommitIfChanged();  // an end of frame: fails, and waits before trying again
        fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
        World world;
        // CommitIfChanged failed a moment ago, so the retry interval is still running; AppQuit has
        // to try the file regardless.
        system.AppQuit(world);
        EXPECT_FALSE(system.store().HasPendingChanges()) << "the last chance to save is not skipped";
    });
    // Opened after the body has finished, when its store is gone and the folder is free, to
    // confirm that the value reached the file.
    EXPECT_EQ(SettingsStore::Open(dir_)->GetInt("Level_"), 4);
}

TEST_F(SettingsStoreFile, SaveThatCannotBeReadIsLeftAloneAndNeverOverwritten) {
    SaveLevelThree(dir_);
    const std::string original = ReadFile(File());
    fs::permissions(File(), fs::perms::none);
    AsPlainUser(dir_, [&] {
        ScopedLogCapture log;
        auto store = SettingsStore::Open(dir_);
        // Unsaved, not ReadOnly: the old values are unknown, so the store starts without them and
        // must not write over the file.
        EXPECT_EQ(store->State(), StoreState::Unsaved);
        EXPECT_TRUE(Log::Contains("cannot read '" + File().string() + "'", LogLevel::Error));
        EXPECT_TRUE(MovedAside().empty());
        store->SetInt("Level_", 0);
        // The file becomes accessible before the commit, so the refusal below comes from the
        // store's state and not from the permissions.
        fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_FALSE(store->Commit()) << "a fresh game must never replace a save it could not read";
    });
    fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
    // The bytes are compared before the store opens the file again, since opening may itself write
    // to it.
    EXPECT_TRUE(ReadFile(File()) == original);
    EXPECT_EQ(SettingsStore::Open(dir_)->GetInt("Level_"), 3);
}

// The limit is set in a forked child because it applies to a whole process and an ordinary user
// cannot raise it again. With limit 0 not a single byte can be written; with 64 KB the writing can
// start but not finish. Either way the child must keep its changes pending, and the parent must
// find the old save usable.
TEST_F(SettingsStoreFile, FullDiskKeepsTheSaveAndItsChanges) {
    // A file size limit makes every write past it fail as a full disk does.
    for (rlim_t limit : {rlim_t(0), rlim_t(64 * 1024)}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        fs::remove_all(dir_);
        SaveLevelThree(dir_);
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            // By default this signal ends the process on a write past the limit. Ignored, the
            // write returns an error, which is the case to test.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(3);
            ScopedLogCapture log;
            auto store = SettingsStore::Open(dir_);
            EXPECT_EQ(store->GetInt("Level_"), 3);
            EXPECT_TRUE(MovedAside().empty());
            // 200 values of 1000 characters are 200,000 bytes, far more than the larger limit of
            // 65,536.
            for (int i = 0; i < 200; ++i) store->SetString("big." + std::to_string(i), std::string(1000, 'x'));
            EXPECT_FALSE(store->Commit());
            EXPECT_TRUE(store->HasPendingChanges());
            EXPECT_TRUE(Log::Contains("not being saved", LogLevel::Error) || Log::Contains("will not be saved", LogLevel::Error));
            std::fflush(stdout);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        EXPECT_TRUE(MovedAside().empty());
        auto store = SettingsStore::Open(dir_);
        // Opened in the parent, which has no limit, so the save is writable again and whatever the
        // child wrote in part has no effect.
        EXPECT_EQ(store->State(), StoreState::Writable);
        EXPECT_EQ(store->GetInt("Level_"), 3);
    }
}

// Every commit adds a page to the write-ahead log; the log is bounded, so a game that
// commits for hours fits a file size limit far below SQLite's 4 MB default.
TEST_F(SettingsStoreFile, TheLogStaysSmallUnderAFileSizeLimit) {
    fs::create_directories(dir_);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        // 400 commits of at least one 4096-byte page each would need about 1.6 MB of log, so they
        // fit only if the log is reused along the way.
        const rlim_t limit = 256 * 1024;
        const rlimit lim{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(3);
        auto store = SettingsStore::Open(dir_);
        uintmax_t largest = 0;
        for (int i = 0; i < 400; ++i) {
            store->SetInt("count", i);
            if (!store->Commit()) _exit(4);
            std::error_code ec;
            // On an error file_size gives the largest uintmax_t, so a missing log fails the bound
            // below and does not pass as size 0.
            largest = std::max<uintmax_t>(largest, fs::file_size(dir_ / "save.db-wal", ec));
        }
        // Code 5 means that the log grew too large, 4 that a commit failed and 3 that the limit
        // could not be set. The store is not closed here, so the parent's last check also shows
        // that the final value survives an abrupt end.
        _exit(largest <= 160 * 1024 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 4) << "a commit failed under the limit";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the log grew past its bound";
    EXPECT_EQ(SettingsStore::Open(dir_)->GetInt("count"), 399);
}

// On a disk that fills up (a 2 MB file system; skipped where the test may not mount one),
// a commit that finds no room copies the log back into the file, cuts it to nothing and
// tries again at once; what it freed is enough for the commit to land.
TEST_F(SettingsStoreFile, AFullDiskFreesTheLogAndTheCommitLands) {
    fs::create_directories(dir_);
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    // Unmounts on each way out of the test, including a failed assertion. It is declared before
    // the stores that follow, so it is destroyed after them, and before TearDown removes the
    // folder. MNT_DETACH lets the unmount succeed even if a file is still open.
    struct Unmount {
        fs::path dir;
        ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
    } unmount{dir_};
    {
        auto store = SettingsStore::Open(dir_);
        for (int i = 0; i < 40; ++i) store->SetString("key" + std::to_string(i), std::string(100, 'x'));
        ASSERT_TRUE(store->Commit());
    }  // closing copies the log into the file
    ScopedLogCapture log;
    auto store = SettingsStore::Open(dir_);
    for (int i = 0; i < 20; ++i) {  // a log of 20 pages, below the point where it is copied back
        store->SetInt("count", i);
        ASSERT_TRUE(store->Commit());
    }
    {
        std::ofstream fill(dir_ / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        // Writes blocks until the stream fails, which happens when the file system has no room
        // left. The store is open with its log in place by then, so that log is the space it can
        // win back.
        while (fill.write(block.data(), block.size())) {
        }
    }
    // A single small value, so the space freed from the log is enough for it.
    store->SetInt("count", 100);
    EXPECT_TRUE(store->Commit());
    // The first attempt found no room, but the retry worked within the same Commit, so no failure
    // may be reported.
    EXPECT_FALSE(Log::Contains("not being saved", LogLevel::Error));
    store.reset();
    EXPECT_EQ(SettingsStore::Open(dir_)->GetInt("count"), 100);
}

TEST_F(SettingsStoreFile, SecondStoreOnTheSameFolderIsInUseAndWritesNothing) {
    auto first = SettingsStore::Open(dir_);
    first->SetInt("Level_", 5);
    ASSERT_TRUE(first->Commit());
    {
        ScopedLogCapture log;
        auto second = SettingsStore::Open(dir_);
        EXPECT_EQ(second->State(), StoreState::InUse);
        EXPECT_TRUE(Log::Contains("in use by another running game", LogLevel::Error));
        // The most destructive change possible, to show that even this stays in the memory of the
        // second store.
        second->DeleteAll();
        second->SetInt("Level_", 0);
        EXPECT_FALSE(second->Commit());
    }
    // Checked after the second store's destructor has run, since a destructor normally commits
    // what is pending.
    EXPECT_EQ(RawDb(File()).Text("SELECT value FROM settings WHERE key = 'Level_'"), "5");
    first.reset();
    auto after = SettingsStore::Open(dir_);
    EXPECT_EQ(after->State(), StoreState::Writable) << "the folder is free once the first game is gone";
    EXPECT_EQ(after->GetInt("Level_"), 5);
}

TEST_F(SettingsStoreFile, TransactionIsDurableWholeOrUndone) {
    auto store = SettingsStore::Open(dir_);
    store->SetInt("Level_", 3);
    store->SetInt("Player_Storage_Gift1", 2);
    ASSERT_TRUE(store->Commit());
    {
        // Groups the changes that follow. If the block ends without a commit, the destructor puts
        // the earlier values back, as the checks after it show, and leaves nothing pending.
        SettingsStore::Transaction t(*store);
        store->DeleteAll();
        store->SetInt("Level_", 4);
    }  // left without committing
    EXPECT_EQ(store->GetInt("Level_"), 3);
    EXPECT_EQ(store->GetInt("Player_Storage_Gift1"), 2);
    EXPECT_FALSE(store->HasPendingChanges());

    RawDb other(File());
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    {
        SettingsStore::Transaction t(*store);
        store->DeleteAll();
        store->SetInt("Level_", 4);
        ScopedLogCapture log;
        // Fails because the other connection holds the write lock. Having asked for the commit is
        // still enough to keep the group when t is destroyed.
        EXPECT_FALSE(t.Commit());
    }
    ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);
    EXPECT_EQ(other.Text("SELECT group_concat(key || '=' || value) FROM settings"), "Level_=3,Player_Storage_Gift1=2")
        << "a failed commit leaves the file as it was";
    EXPECT_EQ(store->GetInt("Level_"), 4) << "a committed group is not undone when the write fails";
    // The kept group is written whole by an ordinary commit: the delete-all removes both old rows
    // and only Level_ comes back.
    ASSERT_TRUE(store->Commit());
    EXPECT_EQ(other.Text("SELECT group_concat(key || '=' || value) FROM settings"), "Level_=4");
}

TEST(SettingsStore, NanIsRefusedAndTheOldValueKept) {
    auto store = SettingsStore::OpenInMemory();
    store->SetFloat("speed", 1.5f);
    // A store opened in memory on purpose reports a successful commit, unlike one that fell back
    // to memory because its folder was unusable.
    ASSERT_TRUE(store->Commit());
    ScopedLogCapture log;
    // The value is turned away before it touches the store: the old one still reads back and
    // nothing becomes pending, so the commit below has nothing to write.
    store->SetFloat("speed", std::nanf(""));
    EXPECT_TRUE(Log::Contains("NaN", LogLevel::Error));
    EXPECT_EQ(store->GetFloat("speed"), 1.5f);
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_TRUE(store->Commit());
}

}  // namespace
}  // namespace sw
