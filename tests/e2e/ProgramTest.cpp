// The program as a user runs it: its command line, its report and its saved data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "engine/store/SettingsStore.h"
#include "tests/e2e/HeadlessGame.h"
#include "tests/support/CommittedValue.h"

namespace fs = std::filesystem;

namespace {

fs::path TempDir(const char* name) {
    fs::path d = fs::temp_directory_path() / ("sleighworks-prog-" + std::string(name) + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

TEST(CommandLine, OptionsAndMistakes) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    const Case cases[] = {
        {{"--headless", "--frames", "10", "--data-dir", "/tmp/x", "--report", "r.json"}, true},
        {{"--seconds", "2.5", "--speed", "3", "--window", "720x1280", "--scene", "showroom"}, true},
        {{"--frames", "-3"}, false},
        {{"--frames", "ten"}, false},
        {{"--frames", "1", "--seconds", "1"}, false},
        {{"--window", "720"}, false},
        {{"--speed", "0"}, false},
        {{"--speed", "nan"}, false},
        {{"--speed", "inf"}, false},
        {{"--speed", "1e39"}, false},  // beyond a float
        {{"--speed", "1e30"}, true},   // huge but finite: the physics step cap keeps frames short
        {{"--seconds", "nan"}, false},
        {{"--seconds", "-inf"}, false},
        {{"--seconds", "1e400"}, false},
        {{"--data-dir", ""}, false},
        {{"--report"}, false},
        {{"--report", "r.json", "--timing", "t.json"}, true},
        {{"--timing"}, false},
        {{"--bogus"}, false},
        {{"--input", "walk.txt", "--headless"}, true},
        {{"--record", "walk.txt"}, true},
        {{"--record", "walk.txt", "--headless"}, false},  // headless has no window input to record
        {{"--autoplay", "--input", "walk.txt"}, false},   // two drivers of one finger
        {{"--input"}, false},
    };
    for (const Case& c : cases) {
        sw::CommandLine cl = sw::ParseCommandLine(c.args);
        EXPECT_EQ(cl.error.empty(), c.ok) << c.args[0] << ": " << cl.error;
    }
    sw::CommandLine cl = sw::ParseCommandLine({"--window", "720x1280", "--frames", "7"});
    EXPECT_EQ(cl.options.windowWidth, 720);
    EXPECT_EQ(cl.options.windowHeight, 1280);
    EXPECT_EQ(cl.options.frames, 7);
}

TEST(Program, UnknownOptionPrintsUsageAndExitsTwo) { EXPECT_EQ(RunProgram("--no-such-option"), 2); }

TEST(Program, HeadlessRunWritesItsReportAndItsStore) {
    const fs::path dir = TempDir("report");
    {
        // A pile saved by an earlier run: the report must show it kind by kind.
        auto store = sw::SettingsStore::Open(dir);
        store->SetInt("Player_Storage_Gift1", 3);
        store->SetInt("Player_Storage_GoldBar", 1);
        ASSERT_TRUE(store->Commit());
    }
    ASSERT_EQ(RunProgram("--headless --frames 30 --data-dir " + dir.string() + " --report " + (dir / "r.json").string()), 0);
    std::ifstream in(dir / "r.json");
    const nlohmann::json r = nlohmann::json::parse(in);
    EXPECT_EQ(r["frames"], 30);
    EXPECT_NEAR(r["game_seconds"].get<double>(), 0.5, 1e-6);
    EXPECT_EQ(r["level"], 0);
    EXPECT_TRUE(r["errors"].empty()) << r["errors"].dump();
    EXPECT_EQ(r["player"]["carried"], (nlohmann::json{{"Gift1", 3}, {"Gift2", 0}, {"Food", 0}, {"GoldBar", 1}}));
    EXPECT_EQ(r["player"]["position"].size(), 3u);
    EXPECT_EQ(sw::test::CommittedInt(dir, "Player_Storage_Gift1"), 3);  // saved again at quit
    fs::remove_all(dir);
}

TEST(Program, GarbageSaveFileIsMovedAsideAndTheGameStarts) {
    const fs::path dir = TempDir("garbage");
    {
        std::ofstream bad(dir / "save.db", std::ios::binary);
        bad << "this is not a database, just some bytes \x01\x02\x03";
    }
    ASSERT_EQ(RunProgram("--headless --frames 10 --data-dir " + dir.string() + " --report " + (dir / "r.json").string()), 0);
    int moved = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("save.db.corrupt-", 0) == 0) ++moved;
    EXPECT_EQ(moved, 1);
    std::ifstream in(dir / "r.json");
    const nlohmann::json r = nlohmann::json::parse(in);
    EXPECT_EQ(r["frames"], 10);
    fs::remove_all(dir);
}

// The shipped content passes its own checker.
TEST(Program, CheckContentPassesTheShippedContent) { EXPECT_EQ(RunProgram("--check-content"), 0); }

// A broken file in the shipped content: play stops with status 1 and the problem in the
// report, --check-content says the same on stderr; never an abort.
TEST(Program, BrokenContentIsReportedWithFileAndPathInPlayAndInTheCheck) {
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"field", "scenes/game.json", R"({"objects": [{"name": "Light", "components": [{"type": "Light", "color": "nope"}]}]})",
         "scenes/game.json: objects[0].components[0].color"},
        {"huge", "scenes/game.json", R"({"objects": [{"name": "Light", "position": [0, 1e400, 0]}]})",
         "scenes/game.json: objects[0].position[1]: expected a number a double can hold, found 1e400"},
        {"hugebuild", "build.json", R"({"scenes": ["scenes/boot.json", "scenes/game.json"], "note": 1e400})",
         "build.json: note: expected a number a double can hold, found 1e400"},
    };
    for (const Case& c : cases) {
        const fs::path dir = TempDir(c.name);
        fs::copy(fs::path(SW_SOURCE_DIR) / "content", dir / "content", fs::copy_options::recursive);
        std::ofstream(dir / "content" / c.file) << c.text;
        const std::string content = " --content " + (dir / "content").string();
        EXPECT_EQ(RunProgram("--headless --frames 30" + content + " --data-dir " + (dir / "data").string() +
                             " --report " + (dir / "r.json").string()),
                  1)
            << c.name;
        std::ifstream in(dir / "r.json");
        const nlohmann::json r = nlohmann::json::parse(in);
        EXPECT_LT(r["frames"].get<int>(), 30) << c.name;
        EXPECT_NE(r["errors"].dump().find(c.message), std::string::npos) << c.name << ": " << r["errors"].dump();

        EXPECT_EQ(RunProgram("--check-content" + content, dir / "check.txt"), 1) << c.name;
        std::ifstream check(dir / "check.txt");
        std::ostringstream checkText;
        checkText << check.rdbuf();
        const std::string said = checkText.str();
        EXPECT_NE(said.find(c.message), std::string::npos) << c.name << ": " << said;
        fs::remove_all(dir);
    }
}

}  // namespace
