// Kill -9 the game at random instants while it picks, hands over, saves and changes level; after
// every kill the save must open, be intact, never go back a level, and still account
// for every item of the start heap.
//
// The short form runs in the test suite. The long form:
//   SW_KILL_LOOP_KILLS=500 build/release/tests/e2e/test_e2e --gtest_filter='KillLoop.*'
// (SW_KILL_LOOP_SEED picks another sequence of instants and of play.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>

#include "engine/store/SettingsStore.h"
#include "game/core/LevelLoad.h"
#include "game/items/StartResource.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeapId = "5f0c2a1e-8d3b-4c6a-9e7f-1a2b3c4d5e60";  // the start heap's spawner
constexpr int32_t kHeapSize = 20;                                         // its SpawnCount
constexpr int32_t kLastLevel = 7;

long EnvNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

pid_t StartGame(const fs::path& data, unsigned seed, long frames = -1) {
    const std::string game = std::string(SW_BINARY_DIR) + "/tests/e2e/killloop_game";
    const std::string seedText = std::to_string(seed), framesText = std::to_string(frames);
    const pid_t pid = fork();
    if (pid == 0) {
        // Quiet: thousands of log lines per run help nobody.
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        if (frames >= 0)
            execl(game.c_str(), game.c_str(), data.c_str(), seedText.c_str(), framesText.c_str(), static_cast<char*>(nullptr));
        else
            execl(game.c_str(), game.c_str(), data.c_str(), seedText.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Opened for writing, as the game's next start opens it: a game killed while it made the
// file can leave a hot rollback journal, which only a writer may roll back (a read-only
// connection reports the file as unreadable though the next start reads it whole).
std::string IntegrityCheck(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string out = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

// A build area of the game scene that asks for gifts of the heap's kind.
struct GiftArea {
    std::string id;
    int32_t cost = 0;
};

void FindGiftAreas(const nlohmann::json& objects, std::vector<GiftArea>& out) {
    for (const nlohmann::json& o : objects) {
        GiftArea area;
        for (const nlohmann::json& c : o.value("components", nlohmann::json::array())) {
            if (c.value("type", "") == "StableIdentifier") area.id = c.value("Id", "");
            if (c.value("type", "") == "BuildArea")
                for (const nlohmann::json& r : c.value("RequiredItems", nlohmann::json::array()))
                    if (r.value("Type", "") == "Gift1") area.cost += r.value("Count", 0);
        }
        if (!area.id.empty() && area.cost > 0) out.push_back(area);
        if (o.contains("children")) FindGiftAreas(o["children"], out);
    }
}

// The sleigh's loading area: its identifier and its gift cost per game level. It keys its
// progress by the game level and is wiped with the level, so it holds this level's gifts.
struct SleighArea {
    std::string id;
    std::vector<int32_t> costs;
};

SleighArea ReadSleighArea() {
    SleighArea out;
    std::ifstream in(std::string(SW_SOURCE_DIR) + "/content/templates/progression/sleigh.json");
    const nlohmann::json t = nlohmann::json::parse(in);
    for (const nlohmann::json& c : t["components"])
        if (c.value("type", "") == "Sleigh")
            for (const nlohmann::json& level : c["LevelsResource"]) {
                int32_t gifts = 0;
                for (const nlohmann::json& r : level["Items"])
                    if (r.value("Type", "") == "Gift1") gifts += r.value("Count", 0);
                out.costs.push_back(gifts);
            }
    for (const nlohmann::json& child : t["children"])
        if (child.value("name", "") == "LoadingArea")
            for (const nlohmann::json& c : child["components"])
                if (c.value("type", "") == "StableIdentifier") out.id = c.value("Id", "");
    return out;
}

// Items of the start heap paid into spend areas or carried into the wrapping factory: an
// area's whole cost once it is built,
// else its cost less what it still requires (an item flying to it counts as paid). The
// sleigh's loading area counts too, at the current level; the other upgrade areas are
// left out: the scripted play never reaches one that is open.
int32_t HeldByAreas(const sw::SettingsStore& store) {
    static const std::vector<GiftArea> areas = [] {
        std::vector<GiftArea> found;
        std::ifstream in(std::string(SW_SOURCE_DIR) + "/content/scenes/game.json");
        FindGiftAreas(nlohmann::json::parse(in)["objects"], found);
        return found;
    }();
    static const SleighArea sleigh = ReadSleighArea();
    int32_t paid = 0;
    for (const GiftArea& a : areas)
        paid += store.GetInt(a.id, 0) == 1 ? a.cost : a.cost - store.GetInt(a.id + "Gift1", a.cost);
    // The wrapping factory's container keeps the gifts carried into it, and each gift on
    // its output shelf was one of them.
    paid += store.GetInt("8d4f2a6c-1e3b-4c5d-9f7a-2b4c6d8e0f13_Container", 0) +
            store.GetInt("3c9e1f4a-6b2d-4e8f-a1c3-5d7e9f0b2c41", 0);
    const int32_t level = store.GetInt("Level_", 0);
    if (level >= 0 && static_cast<size_t>(level) < sleigh.costs.size()) {
        const std::string key = sleigh.id + std::to_string(level);
        const int32_t cost = sleigh.costs[static_cast<size_t>(level)];
        paid += store.GetInt(key, 0) == 1 ? cost : cost - store.GetInt(key + "Gift1", cost);
    }
    return paid;
}

struct Progress {
    int32_t level = 0, changes = 0;
};

// Checks what a killed game left behind; returns what it found.
Progress CheckSave(const fs::path& data, const Progress& before, int kill) {
    SCOPED_TRACE("after kill " + std::to_string(kill));
    Progress now;
    if (!fs::exists(data / "save.db")) return now;  // killed before it made one
    EXPECT_EQ(IntegrityCheck(data / "save.db"), "ok");
    auto store = sw::SettingsStore::Open(data);
    EXPECT_EQ(store->State(), sw::StoreState::Writable) << "the next start opens the save";
    for (const auto& e : fs::directory_iterator(data))
        EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
    now.level = store->GetInt("Level_", 0);
    now.changes = store->GetInt("KillLoop_Changes", 0);
    EXPECT_GE(now.level, before.level) << "the level never goes back";
    EXPECT_GE(now.changes, before.changes) << "permanent state is never lost";
    EXPECT_EQ(now.level, std::min(now.changes, kLastLevel)) << "every level change is whole on disk";
    const int32_t heap = store->GetInt(kHeapId, 0), pile = store->GetInt("Player_Storage_Gift1", 0);
    if (store->GetInt("StartResource", 0) == 1)
        EXPECT_EQ(heap + pile + HeldByAreas(*store), kHeapSize) << "heap " << heap << ", pile " << pile << ", areas "
                                                                << HeldByAreas(*store);
    else
        EXPECT_EQ(heap + pile + HeldByAreas(*store), 0) << "no heap laid out yet, and nothing taken from one";
    return now;
}

TEST(KillLoop, EveryKillLeavesAWholeSaveThatNeverGoesBack) {
    const long kills = EnvNumber("SW_KILL_LOOP_KILLS", 30);
    const unsigned seed = static_cast<unsigned>(EnvNumber("SW_KILL_LOOP_SEED", 1224));
    const fs::path data = fs::temp_directory_path() / ("sw_killloop_" + std::to_string(::getpid()));
    fs::remove_all(data);
    std::mt19937 rng(seed);
    Progress progress;
    int changesSeen = 0;
    for (long k = 0; k < kills; ++k) {
        const pid_t pid = StartGame(data, seed + static_cast<unsigned>(k));
        // Now and then during start-up, mostly somewhere in play.
        const int ms = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? std::uniform_int_distribution<int>(0, 150)(rng)
                                                                            : std::uniform_int_distribution<int>(150, 600)(rng);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game stopped by itself with status " << WEXITSTATUS(status);
        const Progress now = CheckSave(data, progress, static_cast<int>(k));
        if (::testing::Test::HasFailure()) {
            // The save that failed stays for a look with sqlite3.
            const fs::path kept = data / ("failed_after_kill_" + std::to_string(k));
            fs::create_directories(kept);
            for (const auto& e : fs::directory_iterator(data))
                if (e.is_regular_file()) fs::copy_file(e.path(), kept / e.path().filename());
            ADD_FAILURE() << "the failing save is kept in " << kept;
            return;  // what follows would play on from a save already known to be wrong
        }
        changesSeen += now.changes > progress.changes;
        progress = now;
    }
    ::testing::Test::RecordProperty("runs_that_changed_level", changesSeen);
    // And the game plays on from there, changes level again and quits cleanly.
    const pid_t pid = StartGame(data, seed, 1500);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_GT(CheckSave(data, progress, static_cast<int>(kills)).changes, progress.changes);
    if (::testing::Test::HasFailure())
        ADD_FAILURE() << "the failing save is kept in " << data;
    else
        fs::remove_all(data);
}

// The built-in autoplay, killed at random instants and started again on the same folder:
// what it has reached is never lost (level, research level, the first factory's site),
// and it goes on from there. Once the content has a sleigh, it completes level 0.
TEST(KillLoop, AutoplayKilledAtRandomNeverLosesGround) {
    const long kills = EnvNumber("SW_KILL_LOOP_KILLS", 12);
    std::mt19937 rng(static_cast<unsigned>(EnvNumber("SW_KILL_LOOP_SEED", 1224)));
    const fs::path data = fs::temp_directory_path() / ("sw_autoplay_killloop_" + std::to_string(::getpid()));
    fs::remove_all(data);
    const std::string game = std::string(SW_BINARY_DIR) + "/app/sleighworks";
    auto start = [&](const char* seconds) {
        const pid_t pid = fork();
        if (pid == 0) {
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            execl(game.c_str(), game.c_str(), "--headless", "--autoplay", "--speed", "8", "--data-dir", data.c_str(),
                  "--seconds", seconds, static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    };
    constexpr const char* kFactorySiteId = "04cbd5f5-0ded-4ee0-b138-4dd86a20e27b";
    struct Reached {
        int32_t level = 0, research = 0, site = 0;
    } before;
    auto read = [&](const char* when) {
        Reached now = before;
        if (!fs::exists(data / "save.db")) return now;
        auto store = sw::SettingsStore::Open(data);
        now.level = store->GetInt("Level_", 0);
        now.research = store->GetInt("UpgradeLevel", 0);
        now.site = now.level == before.level ? store->GetInt(kFactorySiteId, 0) : 0;  // a new level starts bare
        EXPECT_GE(now.level, before.level) << when;
        EXPECT_GE(now.research, before.research) << when;
        // Headless frames run as fast as they can, so a run between two kills may finish every
        // level; the last one, once done, is played again from a bare yard under the same number.
        if (now.level == before.level && now.level < LevelLoad::kLastLevel) {
            EXPECT_GE(now.site, before.site) << when << ": the paid site is kept";
        }
        return now;
    };
    for (long k = 0; k < kills && !::testing::Test::HasFailure(); ++k) {
        const pid_t pid = start("100000");
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(30, 400)(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        before = read(("after kill " + std::to_string(k)).c_str());
    }
    // Then a whole run from where the kills left it.
    const pid_t pid = start("900");
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const Reached end = read("after the last run");
    std::ifstream scene(std::string(SW_SOURCE_DIR) + "/content/scenes/game.json");
    std::ostringstream sceneText;
    sceneText << scene.rdbuf();
    const bool hasSleigh = sceneText.str().find("\"Sleigh\"") != std::string::npos;
    if (hasSleigh)
        EXPECT_GE(end.level, 1) << "autoplay completes level 0 across the kills";
    else
        EXPECT_TRUE(end.level >= 1 || end.site == 1) << "autoplay pays the first factory's site across the kills";
    fs::remove_all(data);
}

}  // namespace
