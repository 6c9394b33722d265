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

// Gives a test an empty directory of its own under the system's temporary path. The process id in
// the name keeps two runs of the test binary at the same time apart, so within one run the tests
// must pass different names. The caller deletes the directory at its end; a test that stops early
// at a failed ASSERT leaves it behind.
fs::path TempDir(const char* name) {
    fs::path d = fs::temp_directory_path() / ("sleighworks-prog-" + std::string(name) + "-" + std::to_string(::getpid()));
    // Files left by an earlier process that happened to have the same id would otherwise be taken
    // for this test's save or report. When nothing is there, remove_all does nothing.
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Each row is a complete argument list and whether the parser takes it. A refusal shows as a
// non-empty error; the wording is not compared, so messages can change freely. The parsed values
// are checked separately after the table.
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
        {{"--autoplay-pace", "person", "--headless"}, true},
        {{"--autoplay-pace", "slow"}, false},
        {{"--autoplay-pace", "fast", "--input", "walk.txt"}, false},  // the pace turns autoplay on
    };
    for (const Case& c : cases) {
        sw::CommandLine cl = sw::ParseCommandLine(c.args);
        // The failure text prints the first argument, so a row needs at least one; an empty list
        // would read past its end.
        EXPECT_EQ(cl.error.empty(), c.ok) << c.args[0] << ": " << cl.error;
    }
    sw::CommandLine cl = sw::ParseCommandLine({"--window", "720x1280", "--frames", "7"});
    EXPECT_EQ(cl.options.windowWidth, 720);
    EXPECT_EQ(cl.options.windowHeight, 1280);
    EXPECT_EQ(cl.options.frames, 7);
    // The pace is given without --autoplay, and autoplay must still come on. That is why the table
    // refuses a pace together with --input.
    cl = sw::ParseCommandLine({"--autoplay-pace", "person"});
    EXPECT_TRUE(cl.options.autoplay);
    EXPECT_EQ(cl.options.autoplayPace, "person");
}

// Status 2 is for a command line that can't be understood; problems in the content end with status
// 1 in the tests further down.
TEST(Program, UnknownOptionPrintsUsageAndExitsTwo) { EXPECT_EQ(RunProgram("--no-such-option"), 2); }

// Seeds a store, plays 30 frames on it through the real command line, then reads both results
// back: the JSON report and the committed save.
TEST(Program, HeadlessRunWritesItsReportAndItsStore) {
    const fs::path dir = TempDir("report");
    {
        // A pile saved by an earlier run: the report must show it kind by kind.
        auto store = sw::SettingsStore::Open(dir);
        // The part of the key after "Player_Storage_" is the item kind, the same name the report
        // uses under "carried".
        store->SetInt("Player_Storage_Gift1", 3);
        store->SetInt("Player_Storage_GoldBar", 1);
        // The pile must be committed, and the store closed by the end of this block, before the
        // program opens the same directory.
        ASSERT_TRUE(store->Commit());
    }
    // ASSERT, since after a failed run there may be no report, and parsing an empty stream throws.
    ASSERT_EQ(RunProgram("--headless --frames 30 --data-dir " + dir.string() + " --report " + (dir / "r.json").string()), 0);
    std::ifstream in(dir / "r.json");
    const nlohmann::json r = nlohmann::json::parse(in);
    EXPECT_EQ(r["frames"], 30);
    // Headless time follows the frame count, not the clock: 30 frames at 1/60 s make 0.5 s however
    // fast the machine is. The tolerance absorbs the rounding of the summed steps.
    EXPECT_NEAR(r["game_seconds"].get<double>(), 0.5, 1e-6);
    EXPECT_EQ(r["level"], 0);
    EXPECT_TRUE(r["errors"].empty()) << r["errors"].dump();
    // Compares the whole object, so kinds with nothing carried must be listed as 0, and a kind
    // added to the report has to be added here. The order of the keys does not matter.
    EXPECT_EQ(r["player"]["carried"], (nlohmann::json{{"Gift1", 3}, {"Gift2", 0}, {"Food", 0}, {"GoldBar", 1}}));
    EXPECT_EQ(r["player"]["position"].size(), 3u);
    EXPECT_EQ(sw::test::CommittedInt(dir, "Player_Storage_Gift1"), 3);  // saved again at quit
    fs::remove_all(dir);
}

TEST(Program, GarbageSaveFileIsMovedAsideAndTheGameStarts) {
    const fs::path dir = TempDir("garbage");
    {
        // The inner block closes the stream, so the bytes are on disk before the program starts.
        std::ofstream bad(dir / "save.db", std::ios::binary);
        bad << "this is not a database, just some bytes \x01\x02\x03";
    }
    ASSERT_EQ(RunProgram("--headless --frames 10 --data-dir " + dir.string() + " --report " + (dir / "r.json").string()), 0);
    int moved = 0;
    // Searching backwards from position 0 can match only at the start of the name, which makes
    // this a prefix test; whatever follows the dash is left open.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("save.db.corrupt-", 0) == 0) ++moved;
    // Exactly one: none would mean the player's file was lost or left in place, two that a second
    // file was set aside as well.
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
    // The text replaces the whole of the named file, whose path is relative to the content
    // directory. The message is a piece to be found in the output, not the full line.
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        const char* message;
    };
    // Messages here must not contain double quotes: the report's errors are searched as dumped
    // JSON, where a quote appears as \" and would not match. So the "sound" message stops at
    // "found", before the quoted value. The number 1e400 is valid JSON text but beyond the largest
    // double, about 1.8e308.
    const Case cases[] = {
        {"field", "scenes/game.json", R"({"objects": [{"name": "Light", "components": [{"type": "Light", "color": "nope"}]}]})",
         "scenes/game.json: objects[0].components[0].color"},
        {"huge", "scenes/game.json", R"({"objects": [{"name": "Light", "position": [0, 1e400, 0]}]})",
         "scenes/game.json: objects[0].position[1]: expected a number a double can hold, found 1e400"},
        {"hugebuild", "build.json", R"({"scenes": ["scenes/boot.json", "scenes/game.json"], "note": 1e400})",
         "build.json: note: expected a number a double can hold, found 1e400"},
        {"clip", "anim/player_run.json", R"({"type": "AnimationClipAsset", "Data": {"tracks": [{"property": "spin"}]}})",
         "anim/player_run.json: Data.tracks[0].property: expected position, rotation, scale, active or a component field"},
        {"sound", "assets/audio/pick.json", R"({"type": "AudioClipAsset", "recipe": {"voices": [{"wave": "sin"}]}})",
         "assets/audio/pick.json: recipe.voices[0].wave: expected one of sine, square, triangle, saw, noise, found"},
    };
    for (const Case& c : cases) {
        const fs::path dir = TempDir(c.name);
        // Breaking one file in a full copy leaves the rest of the content as shipped, and the
        // source tree is not touched.
        fs::copy(fs::path(SW_SOURCE_DIR) / "content", dir / "content", fs::copy_options::recursive);
        // Opening truncates the copied file, and the unnamed stream closes at the end of the
        // statement, before the program reads it.
        std::ofstream(dir / "content" / c.file) << c.text;
        const std::string content = " --content " + (dir / "content").string();
        EXPECT_EQ(RunProgram("--headless --frames 30" + content + " --data-dir " + (dir / "data").string() +
                             " --report " + (dir / "r.json").string()),
                  1)
            << c.name;
        std::ifstream in(dir / "r.json");
        const nlohmann::json r = nlohmann::json::parse(in);
        // Fewer frames than asked for shows that play stopped because of the problem; the report
        // is still written and readable.
        EXPECT_LT(r["frames"].get<int>(), 30) << c.name;
        EXPECT_NE(r["errors"].dump().find(c.message), std::string::npos) << c.name << ": " << r["errors"].dump();

        // The second argument names the file that receives the program's output. Here the message
        // is matched as plain text, without JSON escaping.
        EXPECT_EQ(RunProgram("--check-content" + content, dir / "check.txt"), 1) << c.name;
        std::ifstream check(dir / "check.txt");
        std::ostringstream checkText;
        checkText << check.rdbuf();
        const std::string said = checkText.str();
        EXPECT_NE(said.find(c.message), std::string::npos) << c.name << ": " << said;
        fs::remove_all(dir);
    }
}

// Every kind of authored asset is checked before play: each broken file below is reported
// with its file and JSON path, exactly as --check-content prints it.
TEST(Program, CheckContentReportsEveryBrokenAssetWithFileAndPath) {
    // Fourteen small files make up a content directory of their own. Eleven have one mistake,
    // models/shape.json has two and templates/puff.json three, which gives the 16 problems of the
    // last expected line; build.json adds none.
    const std::pair<const char*, const char*> files[] = {
        {"build.json", R"({"scenes": []})"},
        {"anim/clip_property.json",
         R"({"type": "AnimationClipAsset", "Data": {"tracks": [{"path": "Lid", "property": "colour", "x": {"keys": [[0, 1]]}}]}})"},
        {"anim/clip_event.json",
         R"({"type": "AnimationClipAsset", "Data": {"length": 1, "events": [{"time": 2, "functionName": "Drop"}]}})"},
        {"anim/clip_empty.json", R"({"type": "AnimationClipAsset"})"},
        {"anim/curve_order.json",
         R"({"type": "AnimationClipAsset", "Data": {"tracks": [{"property": "position", "y": {"keys": [[0.5, 1], [0, 0]]}}]}})"},
        {"anim/controller_clip.json",
         R"({"type": "AnimatorControllerAsset", "Data": {"states": [{"name": "Idle", "clip": "anim/idle.json"}]}})"},
        {"anim/controller_mode.json", R"({"type": "AnimatorControllerAsset", "Data": {
             "parameters": [{"name": "Speed", "type": "float"}], "states": [{"name": "Idle"}, {"name": "Run"}],
             "transitions": [{"from": "Idle", "to": "Run", "conditions": [{"parameter": "Speed", "mode": "If", "threshold": 1}]}]}})"},
        {"anim/controller_state.json", R"({"type": "AnimatorControllerAsset", "Data": {
             "layers": [{"states": [{"name": "Idle"}], "transitions": [{"from": "Idle", "to": "Jump", "hasExitTime": true}]}]}})"},
        {"assets/audio/both.json", R"({"type": "AudioClipAsset", "stream": "music/x.wav", "recipe": {"voices": [{"wave": "sine"}]}})"},
        {"assets/audio/note.json", R"({"type": "AudioClipAsset", "recipe": {"voices": [{"wave": "sine", "notes": ["C5", "H5"]}]}})"},
        {"assets/audio/volume.json", R"({"type": "AudioClipAsset", "recipe": {"volume": 2, "voices": [{"wave": "saw"}]}})"},
        {"models/empty.json", R"({"type": "ModelAsset", "parts": []})"},
        {"models/shape.json", R"({"type": "ModelAsset", "parts": [{"shape": "box"}, {"shape": "pyramid", "segments": 99}]})"},
        {"templates/puff.json", R"({"name": "Puff", "components": [{"type": "ParticleSystem", "shape": "box",
             "lifetime": [2, 1], "sizeOverLife": [{"t": 0.5, "value": 1}, {"t": 0.2, "value": 0}]}]})"},
    };
    // The files come out sorted by path, not in the order written above: curve_order follows the
    // controllers. Within one file the order is the checker's own, so segments precedes shape
    // though the JSON has shape first. Indexes count from 0: in curve_order.json keys[1] has time
    // 0 after keys[0] at 0.5, so the second key is the one reported.
    const char* expected[] = {
        R"(anim/clip_empty.json: expected a "Data", found nothing)",
        "anim/clip_event.json: Data.events[0].time: expected a time within the clip's length of 1, found 2",
        R"(anim/clip_property.json: Data.tracks[0].property: expected position, rotation, scale, active or a component field "Type.field", found "colour")",
        R"(anim/controller_clip.json: Data.states[0].clip: expected a clip of the controller (in "clips" or in "Clips"), found "anim/idle.json")",
        R"(anim/controller_mode.json: Data.transitions[0].conditions[0].mode: expected Greater or Less for a float parameter, found "If")",
        R"(anim/controller_state.json: Data.layers[0].transitions[0].to: expected the name of a state in this layer, found "Jump")",
        "anim/curve_order.json: Data.tracks[0].y.keys[1]: expected key times that do not decrease, found 0 after 0.5",
        R"(assets/audio/both.json: expected a "recipe" or a "stream", found both)",
        R"(assets/audio/note.json: recipe.voices[0].notes[1]: expected a note such as "C5", "F#4" or "-", found "H5")",
        "assets/audio/volume.json: recipe.volume: expected a number from 0 to 1, found 2",
        "models/empty.json: parts: expected at least one part, found none",
        R"(models/shape.json: parts[1].segments: expected an int from 3 to 64, found 99)",
        R"(models/shape.json: parts[1].shape: expected one of box, cylinder, cone, sphere, capsule, found "pyramid")",
        R"(templates/puff.json: components[0].shape: expected one of cone, sphere, found "box")",
        "templates/puff.json: components[0].lifetime: expected [min, max] with min <= max, both 0 or more, found [2, 1]",
        "templates/puff.json: components[0].sizeOverLife[1].t: expected a time not below the key before (0.5), found 0.2",
        "content has errors: 16 problems",
    };
    const fs::path dir = TempDir("assets");
    for (auto [rel, text] : files) {
        // An ofstream does not create missing folders such as assets/audio. For build.json the
        // parent is the directory itself, which already exists, and the call does nothing.
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << text;
    }
    // The output lands inside the content directory being checked; the exact list below also shows
    // that check.txt adds no problem of its own.
    EXPECT_EQ(RunProgram("--check-content --content " + dir.string(), dir / "check.txt"), 1);
    std::ifstream check(dir / "check.txt");
    std::vector<std::string> said;
    for (std::string line; std::getline(check, line);) said.push_back(line);
    // Compares all lines in order, so an extra, missing or moved line fails. A new broken file
    // above needs its line at the sorted place and a higher total.
    EXPECT_EQ(said, std::vector<std::string>(std::begin(expected), std::end(expected)));
    fs::remove_all(dir);
}

}  // namespace
