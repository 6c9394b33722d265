// Counts in content that would lock a level are content errors that --check-content
// reports with file and JSON path: a start heap of no items or more than its grid holds,
// a spawner with nothing to make, a cost of 0 or below.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "game/items/StartResource.h"
#include "tests/e2e/HeadlessGame.h"

namespace fs = std::filesystem;

namespace {

// A copy of the shipped content (the generated music linked, not copied).
fs::path CopyContent(const fs::path& dir) {
    const fs::path shipped = fs::path(SW_SOURCE_DIR) / "content";
    // A folder left under the same name is emptied first, so that edits from an earlier run cannot
    // leak into this copy.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const fs::directory_entry& e : fs::directory_iterator(shipped)) {
        // Files reached through the link are the shipped ones, so a case must not edit anything
        // under music: the write would land in the source tree. Removing the copy deletes the
        // link, not what it points to.
        if (e.path().filename() == "music")
            fs::create_directory_symlink(e.path(), dir / "music");
        else
            fs::copy(e.path(), dir / e.path().filename(), fs::copy_options::recursive);
    }
    return dir;
}

nlohmann::json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in);
}

// Returns a reference into `scene`, so a case's edit changes the document that is then written
// back. Throws when no object named StartHeap has a StartResource component.
nlohmann::json& StartHeap(nlohmann::json& scene) {
    for (nlohmann::json& o : scene["objects"])
        if (o.value("name", "") == "StartHeap")
            for (nlohmann::json& c : o["components"])
                if (c.value("type", "") == "StartResource") return c;
    throw std::runtime_error("no start heap in the game scene");
}

TEST(ContentCounts, CountsThatWouldLockALevelAreContentErrorsWithFileAndPath) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(nlohmann::json&)> edit;
        const char* message;
    };
    // Each message is a fragment to be found in the output. 2000000000 still fits a 32-bit int and
    // is above 1, so that case has to be refused by the comparison with the grid; its fragment
    // stops before the capacity.
    const Case cases[] = {
        {"negative heap", "scenes/game.json", [](nlohmann::json& j) { StartHeap(j)["SpawnCount"] = -5; },
         "SpawnCount: expected an int of 1 or more, found -5"},
        {"huge heap", "scenes/game.json", [](nlohmann::json& j) { StartHeap(j)["SpawnCount"] = 2000000000; },
         "StartHeap (StartResource): SpawnCount 2000000000 is more than its grid's"},
        {"no item", "scenes/game.json", [](nlohmann::json& j) { StartHeap(j).erase("TargetItem"); },
         ": expected a \"TargetItem\", found nothing"},
        {"free upgrade", "templates/production/gift_factory.json",
         [](nlohmann::json& j) { j["components"][0]["UpgradeCosts"][0]["Items"][0]["Count"] = 0; },
         "components[0].UpgradeCosts[0].Items[0].Count: expected an int of 1 or more, found 0"},
        {"negative research cost", "assets/research/bot_0.json", [](nlohmann::json& j) { j["Items"][0]["Count"] = -3; },
         "Items[0].Count: expected an int of 1 or more, found -3"},
    };
    const fs::path dir = fs::temp_directory_path() / ("sleighworks-counts-" + std::to_string(::getpid()));
    const fs::path content = CopyContent(dir / "content");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = content / c.file;
        // The exact text is kept because dump(1) lays the file out anew; putting it back leaves
        // each case with its own fault only.
        const std::string original = [&] {
            std::ifstream in(file);
            std::ostringstream s;
            s << in.rdbuf();
            return s.str();
        }();
        nlohmann::json j = ReadJson(file);
        c.edit(j);
        // The temporary stream closes at the end of this statement, so the program started next
        // reads the complete file.
        std::ofstream(file) << j.dump(1);
        EXPECT_EQ(RunProgram("--check-content --content " + content.string(), dir / "check.txt"), 1);
        std::ifstream check(dir / "check.txt");
        std::ostringstream said;
        said << check.rdbuf();
        // The line that says it names the file first (the JSON path follows it).
        std::istringstream lines(said.str());
        bool found = false;
        // File and message must stand on the same line, and the file is named relative to the
        // content folder, as in "scenes/game.json: ".
        for (std::string line; std::getline(lines, line);)
            found = found || (line.find(c.message) != std::string::npos && line.starts_with(std::string(c.file) + ": "));
        EXPECT_TRUE(found) << said.str();
        std::ofstream(file) << original;
    }
    // Status 0 here shows that the failures above came from the edits, not from the copying or the
    // linked music.
    EXPECT_EQ(RunProgram("--check-content --content " + content.string()), 0) << "the copy is whole again";
    fs::remove_all(dir);
}

}  // namespace
