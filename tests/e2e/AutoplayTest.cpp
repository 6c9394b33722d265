// The shipped game played headless by the built-in autoplay from an empty data folder,
// and by a replayed input script: both reach the game only through the finger.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/input/InputState.h"
#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "game/GameSetup.h"
#include "game/autoplay/GuidanceMarker.h"
#include "game/autoplay/NextGoal.h"
#include "game/items/PlayerController.h"
#include "tests/e2e/HeadlessGame.h"
#include "tests/support/DriverAllocations.h"

namespace {

class AutoplayRun : public ::testing::Test {
protected:
    void SetUp() override {
        sw::RegisterEngineTypes();
        RegisterGameTypes();
    }
    void TearDown() override {
        ResetGameStatics();
        for (const std::string& d : dirs) std::filesystem::remove_all(d);
    }
    // One run on a fresh data folder; returns its report.
    nlohmann::json Run(const char* name, double seconds, const std::function<void(sw::EngineOptions&)>& tune) {
        ResetGameStatics();
        dirs.push_back(FreshDataDir(name));
        sw::EngineOptions o = Headless(dirs.back(), -1);
        o.seconds = seconds;
        o.report = dirs.back() + ".json";
        dirs.push_back(o.report);
        tune(o);
        sw::Engine engine(o);
        ConfigureGame(engine);
        EXPECT_TRUE(engine.Init());
        EXPECT_EQ(engine.Run(), 0);
        std::ifstream in(o.report);
        return nlohmann::json::parse(in);
    }
    std::vector<std::string> dirs;
};

bool AreaOpen(const nlohmann::json& report, const std::string& path) {
    for (const auto& a : report["open_areas"])
        if (a["area"] == path) return true;
    return false;
}

TEST_F(AutoplayRun, FromAnEmptyDataFolderItCompletesLevelZeroAndStartsLevelOne) {
    // Fast: a frame of --speed 8 walks the elf about 1.6 m, and autoplay still lands its
    // hand-overs.
    auto fast = [](sw::EngineOptions& o) {
        o.autoplay = true;
        o.speed = 8;
    };
    // 400 game seconds: level 0 (3 to 5 minutes) is over, level 1 (longer) is not.
    const nlohmann::json r = Run("autoplay", 400, fast);
    EXPECT_TRUE(r["errors"].empty()) << r["errors"].dump();
    EXPECT_EQ(r["level"], 1) << r["open_areas"].dump();
    ASSERT_EQ(r["levels_completed"].size(), 1u) << r["levels_completed"].dump();
    EXPECT_EQ(r["levels_completed"][0]["level"], 0);
    const double took = r["levels_completed"][0]["game_seconds"];
    EXPECT_GT(took, 60.0);
    EXPECT_LT(took, 400.0);
    EXPECT_FALSE(AreaOpen(r, "Buildings/GiftFactoryArea")) << "level 1 is played on: " << r["open_areas"].dump();

    // The same folder state and arguments play the same game.
    const nlohmann::json again = Run("autoplay-again", 400, fast);
    EXPECT_EQ(again["levels_completed"], r["levels_completed"]);
    EXPECT_EQ(again["player"], r["player"]);
    EXPECT_EQ(again["open_areas"], r["open_areas"]);

    // A faster clock runs several steps per frame, each one as at speed 8: the same game,
    // step for step, though the elf would walk past a hand-over in one long frame.
    const nlohmann::json faster = Run("autoplay-faster", 400, [](sw::EngineOptions& o) {
        o.autoplay = true;
        o.speed = 30;  // 3.75 steps per frame: frames of three and of four steps
    });
    EXPECT_EQ(faster["levels_completed"], r["levels_completed"]);
    EXPECT_EQ(faster["player"], r["player"]);
    EXPECT_EQ(faster["open_areas"], r["open_areas"]);
    EXPECT_EQ(faster["frames"], r["frames"]);  // world steps, not frames shown
}

TEST_F(AutoplayRun, AReplayedScriptWalksThePlayerAsAFingerWould) {
    const nlohmann::json still = Run("replay-still", 2, [](sw::EngineOptions&) {});
    dirs.push_back(FreshDataDir("replay-script") + ".txt");
    {
        std::ofstream script(dirs.back());
        // Touch low in the middle, drag right, hold for a second, lift.
        script << "0.2 down 1 0.5 0.8\n0.25 move 1 0.6 0.8\n1.25 move 1 0.6 0.8\n1.3 up 1 0.6 0.8\n";
    }
    const std::string file = dirs.back();
    const nlohmann::json walked = Run("replay", 2, [&](sw::EngineOptions& o) { o.inputScript = file; });
    EXPECT_TRUE(walked["errors"].empty()) << walked["errors"].dump();
    const float dx = walked["player"]["position"][0].get<float>() - still["player"]["position"][0].get<float>();
    const float dz = walked["player"]["position"][2].get<float>() - still["player"]["position"][2].get<float>();
    EXPECT_GT(dx, 2.0f);  // a second of walking to the right
    EXPECT_LT(std::abs(dz), 0.5f);
}

TEST_F(AutoplayRun, AnUnreadableScriptStopsBeforeTheFirstFrame) {
    dirs.push_back(FreshDataDir("bad-script") + ".txt");
    std::ofstream(dirs.back()) << "0 down 1 0.5 0.5\nsoon up 1 0.5 0.5\n";
    ResetGameStatics();
    sw::EngineOptions o = Headless(FreshDataDir("bad-script-data"), 10);
    dirs.push_back(o.dataDir);
    o.inputScript = dirs.front();
    sw::Engine engine(o);
    ConfigureGame(engine);
    EXPECT_FALSE(engine.Init());
}

}  // namespace

namespace {

// The marker on the shipped scene: shown with the finger up and pointing where autoplay
// would go, hidden while the finger walks, shown again when a held finger stands still.
TEST_F(AutoplayRun, TheGuidanceMarkerPointsAtAutoplaysGoalWhenTheFingerRests) {
    ResetGameStatics();
    dirs.push_back(FreshDataDir("guide"));
    sw::Engine engine(Headless(dirs.back(), 60 * 7));
    ConfigureGame(engine);
    ASSERT_TRUE(engine.Init());
    struct Seen {
        bool shown = false;
        float towardsGoal = -1.0f;  // cosine between the arrow's forward and the goal's way
    };
    Seen resting, walking, holding;
    NextGoal next;
    engine.beforeFrame = [&](sw::World& w) {
        auto* input = w.Service<sw::InputState>();
        GuidanceMarker* m = w.FindObjectOfType<GuidanceMarker>();
        PlayerController* p = PlayerController::Instance.Get();
        if (!m || !p) return;
        const long f = static_cast<long>(w.clock().frameCount);
        const glm::vec2 anchor{540, 1500};
        auto look = [&](Seen& s) {
            s.shown = m->Showing() && m->Arrow->activeSelf();
            Goal g;
            if (!next.Choose(w, g)) return;
            const Vec3 at = p->transform().position();
            const glm::vec2 way = glm::normalize(glm::vec2(g.position.x - at.x, g.position.z - at.z));
            const Vec3 fwd = m->transform().forward();
            s.towardsGoal = glm::dot(way, glm::normalize(glm::vec2(fwd.x, fwd.z)));
        };
        if (f == 60) look(resting);
        if (f == 61) input->InjectTouch(1, sw::TouchPhase::Began, anchor);
        if (f > 61 && f < 100) input->InjectTouch(1, sw::TouchPhase::Moved, anchor + glm::vec2(120, 0));
        if (f == 99) look(walking);
        if (f == 100) input->InjectTouch(1, sw::TouchPhase::Moved, anchor);  // held, no drag
        if (f == 60 * 7 - 1) look(holding);
    };
    ASSERT_EQ(engine.Run(), 0);
    EXPECT_TRUE(resting.shown);
    EXPECT_GT(resting.towardsGoal, 0.95f);
    EXPECT_FALSE(walking.shown);
    EXPECT_TRUE(holding.shown);
    EXPECT_GT(holding.towardsGoal, 0.95f);
}

}  // namespace

namespace {

// A walk given to a window is written by --record and played again headless by --input:
// the elf ends where it ended in the window.
TEST_F(AutoplayRun, AWindowRecordingReplaysHeadlessToTheSamePlace) {
    ResetGameStatics();
    dirs.push_back(FreshDataDir("record"));
    const std::string script = dirs.back() + ".txt";
    dirs.push_back(script);
    sw::EngineOptions o = Offscreen(dirs.front(), 150);
    o.recordScript = script;
    o.report = script + ".json";
    dirs.push_back(o.report);
    {
        auto engine = std::make_unique<sw::Engine>(o);
        ConfigureGame(*engine);
        engine->beforeFrame = [](sw::World& w) {
            auto finger = [](Uint32 type, float x) {
                SDL_Event e{};
                e.type = type;
                e.tfinger.fingerId = 3;
                e.tfinger.x = x;
                e.tfinger.y = 0.8f;
                SDL_PushEvent(&e);  // reaches the game as the window's next events
            };
            const auto f = w.clock().frameCount;
            if (f == 20) finger(SDL_FINGERDOWN, 0.5f);
            if (f == 22) finger(SDL_FINGERMOTION, 0.6f);
            if (f == 90) finger(SDL_FINGERUP, 0.6f);
        };
        {
            [[maybe_unused]] sw::test::DriverAllocations driver;
            if (!engine->Init()) GTEST_SKIP() << "no offscreen OpenGL ES 3.0 context";
        }
        ASSERT_EQ(engine->Run(), 0);
        [[maybe_unused]] sw::test::DriverAllocations driver;
        engine.reset();
    }
    std::ifstream in(o.report);
    const nlohmann::json window = nlohmann::json::parse(in);
    const nlohmann::json replay = Run("record-replay", 150.0 / 60.0, [&](sw::EngineOptions& h) { h.inputScript = script; });
    EXPECT_TRUE(replay["errors"].empty()) << replay["errors"].dump();
    const auto& a = window["player"]["position"];
    const auto& b = replay["player"]["position"];
    EXPECT_GT(a[0].get<float>(), 2.0f) << "the window's elf walked right";
    EXPECT_NEAR(a[0].get<float>(), b[0].get<float>(), 0.1f);
    EXPECT_NEAR(a[2].get<float>(), b[2].get<float>(), 0.1f);
}

}  // namespace

namespace {
// What each completed level took, from a report's completions: game seconds and the
// seconds of them autoplay had nothing to do.
struct LevelTime {
    int level;
    double seconds, idle;
};
std::vector<LevelTime> LevelTimes(const nlohmann::json& report) {
    std::vector<LevelTime> out;
    double at = 0.0, idled = 0.0;
    for (const auto& c : report["levels_completed"]) {
        const double t = c["game_seconds"], i = c["autoplay_idle_seconds"];
        out.push_back({c["level"].get<int>(), t - at, i - idled});
        at = t;
        idled = i;
    }
    return out;
}

}  // namespace

TEST_F(AutoplayRun, EveryLevelLeavesTheFastPlayerLittleToWaitForAndLevelZeroTakesAPersonFourToEightMinutes) {
    // One continuous run from an empty data folder: a worker's energy is not refilled by a
    // restart between levels, as a run in chunks would. (About 2 s in release, 10 s under
    // the sanitizers.)
    constexpr int levels = 8;
    const nlohmann::json fast = Run("levels-fast", 4400, [](sw::EngineOptions& o) {
        o.autoplay = true;
        o.speed = 8;
    });
    EXPECT_TRUE(fast["errors"].empty()) << fast["errors"].dump();
    const std::vector<LevelTime> times = LevelTimes(fast);
    ASSERT_GE(times.size(), static_cast<size_t>(levels)) << fast["levels_completed"].dump() << fast["open_areas"].dump();
    for (int l = 0; l < levels; ++l) {
        const LevelTime& t = times[static_cast<size_t>(l)];
        EXPECT_EQ(t.level, l);
        // Production sets the pace, and something is always open to carry or pay.
        EXPECT_LT(t.idle, 0.10 * t.seconds) << "level " << l << ": " << t.idle << " of " << t.seconds << " s idle";
        EXPECT_LT(t.seconds, 12 * 60.0) << "level " << l;
    }
    EXPECT_GE(fast["research_level"].get<int>(), 16) << "level 7 sells the ladder's last rungs";

    auto person = [](sw::EngineOptions& o) {
        o.autoplay = true;
        o.autoplayPace = "person";
        o.speed = 8;
    };
    const nlohmann::json slow = Run("level0-person", 520, person);
    EXPECT_TRUE(slow["errors"].empty()) << slow["errors"].dump();
    const std::vector<LevelTime> first = LevelTimes(slow);
    ASSERT_FALSE(first.empty()) << slow["open_areas"].dump();
    EXPECT_EQ(first[0].level, 0);
    EXPECT_GE(first[0].seconds, 4 * 60.0);
    EXPECT_LE(first[0].seconds, 8 * 60.0);
    // The person's chance comes from a fixed seed: the same game again.
    const nlohmann::json again = Run("level0-person-again", 520, person);
    EXPECT_EQ(again["levels_completed"], slow["levels_completed"]);
    EXPECT_EQ(again["player"], slow["player"]);
}
