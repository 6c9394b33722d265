// Two headless runs with the same input and the same data write the same report, byte for
// byte: nothing the game decides may hang on the wall clock, on where things sit in memory
// or on the order of an unordered container. Each run is a process of its own, so the
// addresses differ between the two; the measured frame cost goes to a timing file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/e2e/HeadlessGame.h"
#include "tests/support/FileText.h"

namespace fs = std::filesystem;

namespace {

using sw::test::ReadFile;

// A walk with turns, a lift to stand still (hand-overs start), a second touch and a run.
constexpr const char* kWalk =
    "0.5 down 1 0.5 0.75\n"
    "0.6 move 1 0.7 0.75\n"
    "3.0 move 1 0.5 0.55\n"
    "6.0 move 1 0.3 0.75\n"
    "9.0 up 1 0.3 0.75\n"
    "12.0 down 1 0.5 0.75\n"
    "12.1 move 1 0.5 0.95\n"
    "16.0 move 1 0.65 0.6\n"
    "22.0 up 1 0.65 0.6\n";

class Determinism : public ::testing::Test {
protected:
    void SetUp() override {
        root = FreshDataDir("determinism");
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // One run on data folder `name` (a copy of `from` when given); returns its report.
    std::string Play(const std::string& name, const std::string& args, const std::string& from = "") {
        const fs::path data = root / name;
        if (!from.empty()) fs::copy(root / from, data, fs::copy_options::recursive);
        const fs::path report = root / (name + ".json"), timing = root / (name + ".timing.json");
        EXPECT_EQ(RunProgram("--headless --data-dir " + data.string() + " --report " + report.string() +
                             " --timing " + timing.string() + " " + args),
                  0)
            << name;
        // The frame cost is kept, apart from the report.
        const nlohmann::json t = nlohmann::json::parse(ReadFile(timing), nullptr, false);
        EXPECT_TRUE(t.contains("frame_cost_us") && t["frames"].get<long>() > 0) << name << ": " << t.dump();
        return ReadFile(report);
    }

    fs::path root;
};

TEST_F(Determinism, TwoRunsWithTheSameInputAndDataWriteTheSameReport) {
    // Autoplay from an empty folder through level 0's completion into level 1: builders,
    // workers, bots, the sleigh and a level change all take part.
    const std::string a = Play("autoplay-a", "--autoplay --speed 8 --seconds 420");
    const std::string b = Play("autoplay-b", "--autoplay --speed 8 --seconds 420");
    const nlohmann::json report = nlohmann::json::parse(a, nullptr, false);
    ASSERT_TRUE(report.is_object()) << a;
    ASSERT_FALSE(report["levels_completed"].empty()) << a;
    EXPECT_FALSE(report.contains("frame_cost_us"));
    EXPECT_TRUE(report["errors"].empty()) << a;
    EXPECT_EQ(a, b);

    // A replayed finger on the progress that run saved, twice from the same copy.
    std::ofstream(root / "walk.txt") << kWalk;
    const std::string walk = "--input " + (root / "walk.txt").string() + " --seconds 30";
    const std::string c = Play("replay-c", walk, "autoplay-a");
    const std::string d = Play("replay-d", walk, "autoplay-a");
    ASSERT_NE(c.find("\"player\""), std::string::npos) << c;
    EXPECT_EQ(c, d);
}

}  // namespace
