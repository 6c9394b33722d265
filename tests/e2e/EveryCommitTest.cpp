// The states a kill can leave are exactly the committed ones. Autoplay plays the shipped
// game from an empty folder through all eight levels while a second connection copies the
// save at every commit. Then each chosen copy must, as a player's next start finds it:
// - come back whole: started and quit at once with no input, every key it held (heap,
//   pile, shelves, containers, paid counts, flags, levels) holds the same value;
// - play on: autoplay from it completes a level, and nothing logs an error.
//
// The suite checks every purchase commit of levels 0 and 1 and copies spread evenly over
// the rest of the game (fewer under the sanitizers). Every copy:
//   SW_EVERY_COMMIT=all build/release/tests/e2e/test_e2e --gtest_filter='EveryCommit.*'
// (SW_EVERY_COMMIT=N checks N copies spread over the game, purchases of levels 0 and 1 included.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/core/LevelLoad.h"
#include "game/items/PlayerController.h"
#include "tests/e2e/HeadlessGame.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Keys that hold items lying somewhere: the start heap, the two factories' shelves, the
// wrapping factory's container and the pile the player carries.
bool HoldsItems(const std::string& key) {
    static const std::set<std::string> kShelves = {"5f0c2a1e-8d3b-4c6a-9e7f-1a2b3c4d5e60",
                                                   "3e1b7a52-6c0d-4f3e-9a1b-5d2c8e7f4a10",
                                                   "3c9e1f4a-6b2d-4e8f-a1c3-5d7e9f0b2c41"};
    return kShelves.count(key) || key.ends_with("_Container") || key.starts_with("Player_Storage_");
}
// What the first frames of any start rewrite on their own: which statue names and which
// buildings the camera has shown (permanent lists that only grow).
// A built flag's key: an object identifier (8-4-4-4-12 lowercase hex), then digits.
bool IsFlagKey(const std::string& key) {
    static constexpr int kGroups[] = {8, 4, 4, 4, 12};
    size_t at = 0;
    for (size_t g = 0; g < 5; ++g) {
        if (g > 0 && (at >= key.size() || key[at++] != '-')) return false;
        for (int i = 0; i < kGroups[g]; ++i, ++at)
            if (at >= key.size() || !std::isxdigit(static_cast<unsigned char>(key[at])) ||
                std::isupper(static_cast<unsigned char>(key[at])))
                return false;
    }
    for (; at < key.size(); ++at)
        if (!std::isdigit(static_cast<unsigned char>(key[at]))) return false;
    return true;
}

bool Presentational(const std::string& key) { return key == "ShowedCities" || key == "FocuesBuildings"; }

using Rows = std::map<std::string, std::string>;  // key -> "type:value"

Rows ReadRows(const fs::path& file) {
    Rows rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, type || ':' || value FROM settings", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                rows[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] =
                    reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

// A second connection on the game's file: notices each commit of the game's own
// connection and copies the committed state.
class CommitWatcher {
public:
    explicit CommitWatcher(fs::path dir) : dir_(std::move(dir)) {}
    ~CommitWatcher() {
        sqlite3_finalize(version_);
        sqlite3_close(db_);
    }
    void Look(const fs::path& file) {
        if (!db_) {
            if (!fs::exists(file) || sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
                sqlite3_close(db_);
                db_ = nullptr;
                return;
            }
            sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &version_, nullptr);
        }
        sqlite3_reset(version_);
        if (sqlite3_step(version_) != SQLITE_ROW) return;
        const int64_t v = sqlite3_column_int64(version_, 0);
        sqlite3_reset(version_);
        if (v == last_) return;
        last_ = v;
        const fs::path copy = dir_ / (std::to_string(copies.size()) + ".db");
        const std::string sql = "VACUUM INTO '" + copy.string() + "'";
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) copies.push_back(copy);
    }
    std::vector<fs::path> copies;

private:
    fs::path dir_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* version_ = nullptr;
    int64_t last_ = -1;
};

class EveryCommit : public HeadlessGameTest {
protected:
    void SetUp() override {
        HeadlessGameTest::SetUp();
        root = FreshDataDir("every-commit");
        fs::create_directories(root + "/copies");
    }
    void TearDown() override {
        HeadlessGameTest::TearDown();
        // The copies of a failed run stay for a look (their folder is in the message).
        if (!HasFailure()) fs::remove_all(root);
    }
    // Autoplay on `dir` until `done` says so (checked before every frame) or `seconds` of
    // game time pass; `each` sees every frame. Returns the levels completed.
    int Play(const std::string& dir, double seconds, const std::function<bool(int completed)>& done,
             const std::function<void()>& each = {}, bool* trapped = nullptr) {
        ResetGameStatics();
        int completed = 0;
        Vec3 lastPlace(1e9f);
        double stillSince = 0.0, clock = 0.0;
        {
            sw::EngineOptions o = Headless(dir, -1);
            o.seconds = seconds;
            o.autoplay = true;
            o.speed = 8;
            sw::Engine engine(o);
            ConfigureGame(engine);
            auto game = engine.beforeFrame;
            sw::Ref<PlayerController> player;
            bool seen = false, asked = false;
            engine.beforeFrame = [&](sw::World& w) {
                if (game) game(w);
                // A new player is a new game scene: only a level change loads it again.
                const sw::Ref<PlayerController>& now = PlayerController::Instance;
                if (now.Get() && now != player) {
                    if (seen) ++completed;
                    seen = true;
                    player = now;
                }
                if (each) each();
                // The player standing on one spot (within half a metre) for good.
                clock = w.clock().time;
                if (PlayerController* p = PlayerController::Instance.Get()) {
                    const Vec3 at = p->transform().position();
                    if (glm::length(at - lastPlace) > 0.5f) {
                        lastPlace = at;
                        stillSince = clock;
                    }
                }
                if (!asked && done(completed)) {
                    asked = true;
                    std::raise(SIGTERM);  // quits as a closed window does, saved
                }
            };
            EXPECT_TRUE(engine.Init());
            EXPECT_EQ(engine.Run(), 0);
        }
        ResetGameStatics();
        if (trapped) *trapped = clock - stillSince > kTrappedAfter;
        return completed;
    }
    // Game seconds on one spot after which the player counts as held in place.
    static constexpr double kTrappedAfter = 600.0;
    std::string root;
};

TEST_F(EveryCommit, EveryCommittedStateComesBackWholeAndPlaysOn) {
    const auto started = std::chrono::steady_clock::now();
    // 1. The whole game, a copy at every commit, until the replay of level 7 begins.
    const std::string game = root + "/game";
    CommitWatcher watcher(root + "/copies");
    int levels = 0;
    levels = Play(
        game, 20000, [](int completed) { return completed >= 8; }, [&] { watcher.Look(game + "/save.db"); });
    ASSERT_EQ(levels, 8) << "autoplay finishes all eight levels";
    const std::vector<fs::path>& copies = watcher.copies;
    ASSERT_GT(copies.size(), 50u);

    // 2. Which copies to check: purchases (a built flag appears) of levels 0 and 1, and
    // copies spread over the whole game.
    std::vector<Rows> rows;
    for (const fs::path& c : copies) rows.push_back(ReadRows(c));
    std::set<size_t> chosen;
    size_t purchases = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        bool bought = false;
        for (const auto& [key, value] : rows[i])
            bought = bought || (value == "0:1" && !rows[i - 1].count(key) && IsFlagKey(key));
        purchases += bought;
        const auto level = rows[i].find("Level_");
        const bool early = level == rows[i].end() || level->second == "0:0" || level->second == "0:1";
        if (bought && early) chosen.insert(i);
    }
    const char* env = std::getenv("SW_EVERY_COMMIT");
    const std::string wanted = env ? env : "";
    const size_t spread = wanted == "all" ? copies.size() : !wanted.empty() ? std::stoul(wanted) : kSanitized ? 8 : 40;
    for (size_t n = 0; n < spread && n < copies.size(); ++n) chosen.insert(n * copies.size() / std::min(spread, copies.size()));
    if (wanted == "all")
        for (size_t i = 0; i < copies.size(); ++i) chosen.insert(i);

    // 3. Each chosen copy: back whole after a start and a quit, then on to a completed level.
    size_t items = 0, keys = 0, trappedCopies = 0;
    for (size_t i : chosen) {
        SCOPED_TRACE("commit " + std::to_string(i) + " of " + std::to_string(copies.size()) + ": " + copies[i].string());
        data = root + "/check";
        fs::remove_all(data);
        fs::create_directories(data);
        fs::copy_file(copies[i], data + "/save.db");
        sw::ScopedLogCapture log;
        Run(3, [](sw::World&, long) {}, [](sw::World&) {});
        const Rows after = ReadRows(data + "/save.db");
        for (const auto& [key, value] : rows[i]) {
            if (Presentational(key)) continue;
            ++keys;
            if (HoldsItems(key)) items += static_cast<size_t>(std::max(0, std::stoi(value.substr(2))));
            const auto it = after.find(key);
            EXPECT_TRUE(it != after.end() && it->second == value)
                << key << " held " << value << ", after a restart " << (it == after.end() ? "nothing" : it->second);
        }
        bool heldInPlace = false;
        const int completed = Play(data, 2500, [](int done) { return done >= 1; }, {}, &heldInPlace);
        trappedCopies += completed == 0 && heldInPlace;
        EXPECT_GE(completed, 1) << "the level never completes"
                                << (heldInPlace ? ": the character stood on one spot for the last "
                                                  "600 game seconds"
                                                : "");
        for (const sw::LogLine& line : log.Lines()) EXPECT_NE(line.level, sw::LogLevel::Error) << line.text;
        if (::testing::Test::HasFailure()) break;  // one broken state says enough
    }
    data.clear();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("every commit: %zu commits copied (%zu purchases), %zu checked, %zu keys and %zu items compared, "
                "%zu held in place, %.1f s\n",
                copies.size(), purchases, chosen.size(), keys, items, trappedCopies, took);
}

}  // namespace
