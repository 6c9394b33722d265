// The shipped game resumed from saves a player can have: a research rung found paid at
// load (the state a game killed right after buying it left behind), in the scene's order
// and in the reverse one; a purchase and the research level it raises in one commit; a
// shelf saved at a higher level of its factory; saves written by an earlier build.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/store/SettingsStore.h"
#include "game/bots/Bot.h"
#include "game/core/LevelLoad.h"
#include "game/items/ItemSpawner.h"
#include "game/progression/ResearchStation.h"
#include "game/progression/UpgradeAction.h"
#include "game/spending/BuildArea.h"
#include "game/spending/UpgradeArea.h"
#include "tests/e2e/HeadlessGame.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFactoryArea = "04cbd5f5-0ded-4ee0-b138-4dd86a20e27b";      // the gift factory's build area
constexpr const char* kResearchArea = "9b7f3c1d-2e4a-4b6c-8d0e-1f2a3b4c5d6e";     // the station's upgrade area
constexpr const char* kGiftShelf = "3e1b7a52-6c0d-4f3e-9a1b-5d2c8e7f4a10";        // the gift factory's output

// The number of rungs of the shipped research ladder.
int32_t Rungs() {
    std::ifstream in(std::string(SW_SOURCE_DIR) + "/content/templates/progression/research_station.json");
    const nlohmann::json station = nlohmann::json::parse(in);
    for (const nlohmann::json& c : station["components"])
        if (c.value("type", "") == "ResearchStation") return static_cast<int32_t>(c["Upgrades"].size());
    return 0;
}

std::string Saves() { return std::string(SW_SOURCE_DIR) + "/tests/e2e/saves/"; }

// A content folder whose game scene lists its objects in reverse order, everything else
// linked to the shipped content: the scene then comes up in the other order.
std::string ReversedContent(const std::string& dir) {
    const fs::path shipped = fs::path(SW_SOURCE_DIR) / "content";
    fs::remove_all(dir);
    fs::create_directories(fs::path(dir) / "scenes");
    for (const fs::directory_entry& e : fs::directory_iterator(shipped))
        if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), fs::path(dir) / e.path().filename());
    for (const fs::directory_entry& e : fs::directory_iterator(shipped / "scenes"))
        if (e.path().filename() != "game.json") fs::create_symlink(e.path(), fs::path(dir) / "scenes" / e.path().filename());
    std::ifstream in(shipped / "scenes/game.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    std::reverse(scene["objects"].begin(), scene["objects"].end());
    std::ofstream(fs::path(dir) / "scenes/game.json") << scene.dump(1);
    return dir;
}

ResearchStation* Station(sw::World& w) {
    std::vector<ResearchStation*> s;
    w.FindObjectsOfType(s, false);
    return s.size() == 1 ? s[0] : nullptr;
}

// An int read from the file as it is now, by a connection of its own (as a restart reads it).
int32_t StoredInt(const std::string& dataDir, const std::string& key, int32_t missing = -1) {
    sqlite3* db = nullptr;
    int32_t v = missing;
    if (sqlite3_open_v2((dataDir + "/save.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW) v = sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return v;
}

// Writes a row as a damaged file holds it, past the store's own checks.
void WriteRow(const std::string& dataDir, const std::string& key, int type, const std::string& valueSql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dataDir + "/save.db").c_str(), &db), SQLITE_OK);
    const std::string sql = "INSERT OR REPLACE INTO settings(key, type, value) VALUES('" + key + "', " +
                            std::to_string(type) + ", " + valueSql + ")";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class Resume : public HeadlessGameTest {
protected:
    void SetUp() override {
        HeadlessGameTest::SetUp();
        data = FreshDataDir("resume");
    }
    void TearDown() override {
        HeadlessGameTest::TearDown();
        if (!contentDir.empty()) fs::remove_all(contentDir);
    }
    void UseFixture(const std::string& name) {
        fs::remove_all(data);
        fs::create_directories(data);
        fs::copy_file(Saves() + name, data + "/save.db");
    }
};

// A game killed after a rung's last item landed and before the research level was saved
// left the rung's built flag with the old level. Every rung of the ladder comes back from
// that state bought once, with its effect (bots included), and the level plays on.
TEST_F(Resume, ARungFoundPaidAtLoadIsReplayedForEveryRungInEitherSceneOrder) {
    for (bool reversed : {false, true}) {
        contentDir = reversed ? ReversedContent(data + "-content") : std::string();
        const int32_t rungs = Rungs();
        ASSERT_GT(rungs, 0);
        for (int32_t rung = 0; rung < rungs; ++rung) {
            SCOPED_TRACE((reversed ? "reversed scene, rung " : "rung ") + std::to_string(rung));
            fs::remove_all(data);
            Seed([rung](sw::SettingsStore& s) {
                s.SetInt("Level_", 7);  // the cap that lets every rung be bought
                s.SetInt(kFactoryArea, 1);
                s.SetInt("UpgradeLevel", rung);
                s.SetInt(kResearchArea + std::to_string(rung), 1);
            });
            sw::ScopedLogCapture log;
            int32_t research = -1;
            size_t bots = 0, botRungs = 0;
            Run(
                10, [](sw::World&, long) {},
                [&](sw::World& w) {
                    ResearchStation* station = Station(w);
                    ASSERT_NE(station, nullptr);
                    research = station->CurrentLevel;
                    for (int32_t i = 0; i <= rung; ++i)
                        botRungs += dynamic_cast<UpgradeAction_SpawnBot*>(station->Upgrades[static_cast<size_t>(i)].Get()) != nullptr;
                    std::vector<Bot*> found;
                    w.FindObjectsOfType(found, false);
                    bots = found.size();
                });
            EXPECT_EQ(research, rung + 1);
            EXPECT_EQ(bots, botRungs) << "each bought bot rung gives one bot, the paid one included";
            EXPECT_EQ(StoredInt(data, "UpgradeLevel"), rung + 1);
            for (const sw::LogLine& line : log.Lines()) EXPECT_NE(line.level, sw::LogLevel::Error) << line.text;
        }
    }
}

// The rung's built flag and the research level it raises reach the file in one commit.
TEST_F(Resume, BuyingARungCommitsItsFlagAndTheResearchLevelTogether) {
    Seed([](sw::SettingsStore& s) {
        s.SetInt("Level_", 1);
        s.SetInt(kFactoryArea, 1);
    });
    int32_t flagAfter = -1, levelAfter = -1;
    Run(
        12,
        [&](sw::World& w, long f) {
            if (f == 5) Station(w)->upgradeArea->Finish();  // the rung's last item has landed
            if (f == 6) {  // the frame that bought it has committed
                flagAfter = StoredInt(data, kResearchArea + std::string("0"));
                levelAfter = StoredInt(data, "UpgradeLevel");
            }
        },
        [](sw::World&) {});
    EXPECT_EQ(flagAfter, 1);
    EXPECT_EQ(levelAfter, 1);
}

// Saved by the build before the fix in the state a kill left (rung 0, a bot, paid; the
// research level still 0): the level opens its areas and autoplay finishes it.
TEST_F(Resume, AnEarlierBuildsSaveWithARungPaidButNotCountedPlaysOn) {
    UseFixture("level1-rung0-paid-research-unsaved.db");
    reportFile = data + "/report.json";
    ResetGameStatics();
    {
        sw::EngineOptions o = Headless(data, -1);
        o.seconds = 700;
        o.autoplay = true;
        o.speed = 8;
        o.report = reportFile;
        sw::Engine engine(o);
        ConfigureGame(engine);
        ASSERT_TRUE(engine.Init());
        ASSERT_EQ(engine.Run(), 0);
    }
    std::ifstream in(reportFile);
    const nlohmann::json r = nlohmann::json::parse(in);
    EXPECT_TRUE(r["errors"].empty()) << r["errors"].dump();
    ASSERT_FALSE(r["levels_completed"].empty()) << r["open_areas"].dump();
    EXPECT_EQ(r["levels_completed"][0]["level"], 1);
    EXPECT_GE(r["research_level"].get<int>(), 1);
}

// An earlier build's save of level 2 (gift factory at level 1, research at 5), with its
// gift shelf holding more than the factory's level-0 shelf takes: every gift comes back,
// and quitting at once stores them all again.
TEST_F(Resume, AShelfSavedAboveItsLevelZeroSizeComesBackWhole) {
    for (int32_t gifts : {5, 12}) {
        SCOPED_TRACE(std::to_string(gifts) + " gifts on the shelf");
        UseFixture("level2-research5.db");
        {
            auto store = sw::SettingsStore::Open(data);
            store->SetInt(kGiftShelf, gifts);
            store->Commit();
        }
        sw::ScopedLogCapture log;
        int32_t onShelf = -1;
        Run(
            4, [](sw::World&, long) {},
            [&](sw::World& w) {
                std::vector<ItemSpawner*> spawners;
                w.FindObjectsOfType(spawners, false);
                for (ItemSpawner* s : spawners)
                    if (s->GUID && s->GUID->Text() == kGiftShelf) onShelf = s->MaxIndex - s->SpaceCount();
            });
        EXPECT_EQ(onShelf, gifts);
        EXPECT_EQ(StoredInt(data, kGiftShelf), gifts);
        for (const sw::LogLine& line : log.Lines()) EXPECT_NE(line.level, sw::LogLevel::Error) << line.text;
    }
}

// A count row of the wrong type or with an unreadable value is read as nothing paid (the
// full cost), with an error naming the key; a research level outside the ladder is
// bounded to it, and what the file held is logged before the next save replaces it.
TEST_F(Resume, DamagedCountsAskForTheFullCostAndAResearchLevelStaysOnTheLadder) {
    const std::string giftCount = std::string(kFactoryArea) + "Gift1";
    struct Case {
        const char* what;
        std::string key;
        int type;
        const char* value;
        int32_t research;  // the station's level afterwards; -1: no station (level 0); 99: the whole ladder
    };
    const Case cases[] = {
        {"a count held as text", giftCount, 2, "'3'", -1},
        {"a count row whose int is text", giftCount, 0, "'abc'", -1},
        {"a count held as a float", giftCount, 1, "2.5", -1},
        {"a count beyond int32", giftCount, 0, "4000000000", -1},
        {"a research level below the ladder", "UpgradeLevel", 0, "-5", 0},
        {"a research level far above it", "UpgradeLevel", 0, "1000000", 99},
        {"a research level held as text", "UpgradeLevel", 2, "'7'", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data);
        const bool station = c.research >= 0;
        Seed([&](sw::SettingsStore& s) {
            s.SetInt("Level_", station ? 1 : 0);
            if (station) s.SetInt(kFactoryArea, 1);
        });
        WriteRow(data, c.key, c.type, c.value);
        sw::ScopedLogCapture log;
        int32_t asked = -1, cost = -2, research = -1;
        Run(
            5, [](sw::World&, long) {},
            [&](sw::World& w) {
                if (ResearchStation* st = Station(w)) research = st->CurrentLevel;
                std::vector<BuildArea*> areas;
                w.FindObjectsOfType(areas, true);
                for (BuildArea* a : areas) {
                    if (!a->GUID || a->GUID->Text() != kFactoryArea) continue;
                    for (const RequiredItem& r : a->RequiredItems)
                        if (r.Type == ItemType::Gift1) cost = r.Count;
                    auto it = a->RequiredItems_dict->find(ItemType::Gift1);
                    asked = it == a->RequiredItems_dict->end() ? 0 : it->second;
                }
            });
        bool named = false;
        for (const sw::LogLine& line : log.Lines())
            named = named || (line.level == sw::LogLevel::Error && line.text.find(c.key) != std::string::npos);
        EXPECT_TRUE(named) << "an error names " << c.key;
        if (station) {
            const int32_t expected = c.research == 99 ? Rungs() : c.research;
            EXPECT_EQ(research, expected) << "every rung of the ladder at most";
            EXPECT_EQ(StoredInt(data, "UpgradeLevel"), expected);
        } else {
            EXPECT_EQ(asked, cost) << "nothing counts as paid";
        }
    }
}

}  // namespace
