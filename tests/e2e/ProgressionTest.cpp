// The shipped yard, headless, from saves: the sleigh paid and the next level started with
// only the permanent keys kept (a camera focus, a walking worker and the bot cut off by the
// change without an error); a level restored with its research, factory level and
// power sources; a power source bought during play.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <thread>
#include <nlohmann/json.hpp>
#include <fstream>

#include "engine/audio/RecordingMixer.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/platform/Engine.h"
#include "engine/platform/EngineTypes.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreSystem.h"
#include "game/GameSetup.h"
#include "game/core/LevelLoad.h"
#include "game/core/PrefsCodec.h"
#include "game/items/ItemTypeData.h"
#include "game/items/PlayerController.h"
#include "game/bots/Bot.h"
#include "game/camera/CameraController.h"
#include "game/camera/CameraFocusManager.h"
#include "game/presentation/LevelBanner.h"
#include "game/production/AgentBase.h"
#include "game/production/GreenHouse.h"
#include "game/production/Factory_gift1.h"
#include "game/production/PowerPump.h"
#include "game/production/PowerSource.h"
#include "game/progression/ResearchStation.h"
#include "game/spending/BuildingTag.h"
#include "game/progression/Sleigh.h"
#include "game/progression/LevelProgress_Circle.h"
#include "game/progression/Statuemanager.h"
#include "engine/core/Object.h"
#include "game/spending/UpgradeArea.h"
#include "tests/e2e/HeadlessGame.h"

namespace {

constexpr const char* kFactoryArea = "04cbd5f5-0ded-4ee0-b138-4dd86a20e27b";
constexpr const char* kSleighArea = "5c2d8e4f-7a1b-4c3d-9e5f-6a7b8c9d0e1f";
constexpr const char* kFactoryUpgrade = "7680002f-18b2-4fff-9ee9-3d9c27b90fb3";
constexpr const char* kSource0 = "a4c1e2f3-1b2c-4d3e-8f4a-0b1c2d3e4f50";
constexpr const char* kSource1 = "a4c1e2f3-1b2c-4d3e-8f4a-0b1c2d3e4f51";

PowerSource* SourceAt(sw::World& w, const char* path) {
    sw::GameObject* go = w.Find(path);
    return go ? go->GetComponent<PowerSource>() : nullptr;
}
bool ActiveSelf(sw::World& w, const char* path) {
    sw::GameObject* go = w.Find(path);
    return go && go->activeSelf();
}

class LevelChange : public HeadlessGameTest {
protected:
    void SetUp() override {
        HeadlessGameTest::SetUp();
        data = FreshDataDir("level-change");
        reportFile = data + "/report.json";
    }
    // A finger held and dragged upwards from frame `from` until the player is past `z`.
    static void WalkNorthUntil(sw::World& w, long f, long from, float z, bool& lifted) {
        auto* input = w.Service<sw::InputState>();
        PlayerController* p = PlayerController::Instance.Get();
        if (f == from) input->InjectTouch(1, sw::TouchPhase::Began, {540, 1500});
        if (f > from && f <= from + 10) input->InjectTouch(1, sw::TouchPhase::Moved, {540, 1500 - 20.0f * (f - from)});
        if (f > from + 10 && !lifted && p && p->transform().position().z > z) {
            input->InjectTouch(1, sw::TouchPhase::Ended, {540, 1300});
            lifted = true;
        }
    }
    // A finger that steers the player through `points` (x, z) from frame `from` and lifts
    // within `radius` of the last; the screen's up is the yard's +Z, its right the yard's +X.
    struct Steer {
        std::vector<glm::vec2> points;
        float radius = 0.8f;
        long from = 30;
        size_t next = 0;
        bool down = false, lifted = false;
        void Step(sw::World& w, long f) {
            auto* input = w.Service<sw::InputState>();
            PlayerController* p = PlayerController::Instance.Get();
            if (lifted || !p || f < from || points.empty()) return;
            const glm::vec3 at = p->transform().position();
            glm::vec2 d = points[next] - glm::vec2(at.x, at.z);
            if (glm::length(d) < radius && next + 1 < points.size()) d = points[++next] - glm::vec2(at.x, at.z);
            if (!down) {
                input->InjectTouch(1, sw::TouchPhase::Began, {540, 1500});
                down = true;
                return;
            }
            if (glm::length(d) < radius) {
                input->InjectTouch(1, sw::TouchPhase::Ended, {540, 1500});
                lifted = true;
                return;
            }
            const glm::vec2 u = glm::normalize(d) * 150.0f;
            input->InjectTouch(1, sw::TouchPhase::Moved, {540 + u.x, 1500 - u.y});
        }
    };
};

TEST_F(LevelChange, PayingTheSleighBoardsTheCharacterAndStartsTheNextLevelWithOnlyPermanentKeys) {
    Seed([](sw::SettingsStore& s) {
        s.SetInt("Level_", 1);
        s.SetInt(kFactoryArea, 1);
        // Part of the sleigh's cost paid before the save; the pile holds the rest.
        s.SetInt(std::string(kSleighArea) + "1Gift1", 30);
        s.SetInt(std::string(kSleighArea) + "1Gift2", 10);
        s.SetInt("Player_Storage_Gift1", 30);
        s.SetInt("Player_Storage_Gift2", 10);
        s.SetInt("UpgradeLevel", 1);
        PrefsCodec::SetIntArray(s, "FocuesBuildings", {static_cast<int32_t>(BuildingType::ResearchStation)});
    });
    sw::ScopedLogCapture log;
    bool lifted = false, boarded = false, seated = false;
    int levelAtEnd = -1, botsAtLevel1 = -1, rings = -1;
    long changedAt = -1;
    long departures = 0;
    bool botWalking = false, sameRing = false;
    float ringTarget = -1.0f;
    std::string ringLabels, finish, flight;
    sw::ObjectId ringId{};
    Run(
        1500,
        [&](sw::World& w, long f) {
            WalkNorthUntil(w, f, 30, 21.5f, lifted);
            PlayerController* p = PlayerController::Instance.Get();
            if (p && !p->CanMove && lifted && !boarded && LevelLoad::CurrentLevel == 1) {
                boarded = true;
                // The one bot of the one bot rung bought; the progress ring, told a fill.
                std::vector<Bot*> bots;
                w.FindObjectsOfType(bots);
                botsAtLevel1 = static_cast<int>(bots.size());
                if (LevelProgress_Circle* ring = LevelProgress_Circle::instance.Get()) {
                    ringId = ring->Id();
                    ring->Fill_Change(0.7f);
                }
                // When the departure ends, 0.75 s before the level changes: a camera focus
                // that outlasts the level, a worker setting out and the bot starting to
                // gather in the greenhouse just built, all cut off by it.
                Sleigh::Instance->OnGo += sw::Delegate<>::Lambda([&botWalking, &finish] {
                    Sleigh* sleigh = Sleigh::Instance.Get();
                    // What the player sees as the departure ends: the completion's words, and
                    // the camera on the city whose statue now hops.
                    if (auto* banner = sleigh->world().FindObjectOfType<LevelBanner>())
                        finish = banner->Title->text + " / " + banner->Subtitle->text;
                    if (CameraController* rig = CameraController::Instance.Get())
                        if (rig->Target && rig->Target->gameObject().GetComponent<Statuemanager>()) finish += " / on the city";
                    CameraFocusManager::Instance->SetTemporaryFocus(&sleigh->transform());
                    if (Factory* greenHouse = BuildingTag::GetFactory(BuildingType::GreenHouse)) greenHouse->JustUnlocked();
                    Bot* bot = sleigh->world().FindObjectOfType<Bot>();
                    botWalking = bot && bot->CurrentTask.Get() != nullptr && !bot->Agent()->isStopped();
                    sw::World& world = sleigh->world();
                    std::vector<PowerSource*> sources;
                    world.FindObjectsOfType(sources, true);
                    Agent* a = sources.at(0)->Agent_pref->Create(&AgentBase::Instance->transform(), Vec3(0.0f), Quat(1, 0, 0, 0));
                    a->Goto(sleigh->transform().position(), sw::Delegate<>::Lambda([] {}));
                });
            }
            if (p && Sleigh::Instance && !seated && LevelLoad::CurrentLevel == 1 &&
                p->Graphics && p->Graphics->parent() == Sleigh::Instance->SantaPoint.Get())
                seated = true;
            // Halfway through the flight the camera rides behind the seat.
            if (seated && flight.empty() && Sleigh::Instance && CameraController::Instance &&
                CameraController::Instance->Target.Get() == Sleigh::Instance->SantaPoint.Get())
                flight = "following the seat";
            if (changedAt < 0 && LevelLoad::CurrentLevel == 2) changedAt = f;
        },
        [&](sw::World& w) {
            levelAtEnd = LevelLoad::CurrentLevel;
            std::vector<LevelProgress_Circle*> all;
            w.FindObjectsOfType(all);
            rings = static_cast<int>(all.size());
            if (LevelProgress_Circle* ring = LevelProgress_Circle::instance.Get()) {
                sameRing = ring->Id() == ringId;
                ringTarget = ring->perc_virtual;
                if (ring->num1_text && ring->num2_text) ringLabels = ring->num1_text->text + " " + ring->num2_text->text;
            }
            auto* mixer = dynamic_cast<sw::RecordingMixer*>(w.Service<sw::Mixer>());
            ASSERT_NE(mixer, nullptr);
            departures = std::count_if(mixer->Plays().begin(), mixer->Plays().end(),
                                       [](const sw::PlayRecord& r) { return r.clip == "depart"; });
        });
    EXPECT_EQ(departures, 1) << "the sleigh's departure has its own sound";
    EXPECT_TRUE(lifted) << "the finger should have walked the player into the loading area";
    EXPECT_TRUE(boarded) << "paying the sleigh unplugs the player";
    EXPECT_TRUE(seated) << "the character's graphics end on the sleigh's seat";
    EXPECT_EQ(levelAtEnd, 2);
    EXPECT_EQ(flight, "following the seat") << "the camera keeps the departing sleigh in view";
    EXPECT_EQ(finish, "LEVEL 2 COMPLETE / Yulebrook / on the city");
    EXPECT_GT(changedAt, 0);
    EXPECT_EQ(botsAtLevel1, 1) << "as many bots as bot rungs bought";
    EXPECT_TRUE(botWalking) << "the bot was at work when the level changed";
    EXPECT_EQ(rings, 1) << "the next level's ring removed itself";
    EXPECT_TRUE(sameRing) << "the first ring outlives the level";
    EXPECT_FLOAT_EQ(ringTarget, 0.0f) << "the new level's sleigh empties it: nothing paid yet";
    EXPECT_EQ(ringLabels, "3 4") << "game level 2 is the third level, the next one the fourth";
    for (const sw::LogLine& line : log.Lines()) EXPECT_NE(line.level, sw::LogLevel::Error) << line.text;
    EXPECT_TRUE(std::any_of(log.Lines().begin(), log.Lines().end(), [](const sw::LogLine& l) { return l.text == "set focus"; }))
        << "the focus was running when the level changed";

    // The file: the new level, research and shown buildings kept, the level's keys gone.
    auto store = sw::SettingsStore::Open(data);
    EXPECT_EQ(store->GetInt("Level_", -1), 2);
    EXPECT_EQ(store->GetInt("UpgradeLevel", -1), 1);
    EXPECT_EQ(PrefsCodec::GetIntArray(*store, "FocuesBuildings"),
              std::vector<int32_t>{static_cast<int32_t>(BuildingType::ResearchStation)});
    EXPECT_EQ(PrefsCodec::GetIntArray(*store, "ShowedCities"), (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(store->HasKey(kFactoryArea));
    EXPECT_FALSE(store->HasKey(std::string(kSleighArea) + "1"));
    EXPECT_EQ(store->GetInt("Player_Storage_Gift1", 0), 0);
    store.reset();

    std::ifstream in(reportFile);
    const nlohmann::json report = nlohmann::json::parse(in);
    EXPECT_EQ(report["level"], 2);
    ASSERT_EQ(report["levels_completed"].size(), 1u);
    EXPECT_EQ(report["levels_completed"][0]["level"], 1);
    EXPECT_EQ(report["research_level"], 1);
}

// Level 2 from a save: factory built and upgraded once, two power sources built, four
// research rungs bought (a bot, the wrapping factory's reveal, the character's level, the
// factory's upgrade). Everything comes back at load: rungs replayed (the bot in the row by
// the greenhouse, the wrapping factory's area open), the factory at level 1 with both
// sources' power before any stroke, the agents' phases in load order and their strokes
// out of phase, pump effects shown and handed back, the station selling the fifth rung,
// the sleigh's area open.
TEST_F(LevelChange, ALevelComesBackFromItsSaveWithResearchReplayedAndSourcesPowered) {
    Seed([](sw::SettingsStore& s) {
        s.SetInt("Level_", 2);
        s.SetInt(kFactoryArea, 1);
        s.SetInt(std::string(kFactoryUpgrade) + "0", 1);
        s.SetInt(kSource0, 1);
        s.SetInt(kSource1, 1);
        s.SetInt("UpgradeLevel", 4);
    });
    sw::ScopedLogCapture log;
    int powerAtFirstFrame = -1;
    std::map<PowerPump*, int> pumpShown, pumpBack;  // frames seen shown, then idle again
    // The frame of each restored worker's first stroke, by its hammer offset.
    std::map<float, long> firstStroke;
    long frame = 0;
    Run(
        180, [&](sw::World& w, long f) {
            frame = f;
            std::vector<PowerPump*> pumps;
            w.FindObjectsOfType(pumps, true);
            for (PowerPump* p : pumps) {
                if (p->gameObject().activeSelf()) pumpShown[p] += 1;
                else if (pumpShown.count(p)) pumpBack[p] += 1;
            }
            // The station replays its rungs as the first frame starts, before anything plays.
            if (f != 2) return;
            if (auto* f1 = dynamic_cast<Factory_gift1*>(BuildingTag::GetFactory(BuildingType::Factory_gift1)))
                powerAtFirstFrame = f1->PowerAmount;
            std::vector<PowerSource*> sources;
            w.FindObjectsOfType(sources, false);
            for (PowerSource* src : sources)
                if (Agent* a = src->CurrentAgent.Get()) {
                    const float offset = a->Anim->GetFloat("HammerOffset");
                    a->OnHammer += sw::Delegate<>::Lambda([&firstStroke, &frame, offset] { firstStroke.emplace(offset, frame); });
                }
        },
        [&](sw::World& w) {
            auto* factory = dynamic_cast<Factory_gift1*>(BuildingTag::GetFactory(BuildingType::Factory_gift1));
            ASSERT_NE(factory, nullptr);
            EXPECT_EQ(factory->CurrentLevel, 1);
            EXPECT_EQ(factory->PowerAmount, 2);
            EXPECT_FALSE(factory->ConnectedSources[2]->gameObject().activeSelf()) << "level 1 opens two sources' areas";
            std::vector<PowerSource*> sources;
            w.FindObjectsOfType(sources, false);
            ASSERT_EQ(sources.size(), 2u);
            std::vector<float> offsets;
            for (PowerSource* src : sources) {
                ASSERT_NE(src->CurrentAgent.Get(), nullptr);
                offsets.push_back(src->CurrentAgent->Anim->GetFloat("HammerOffset"));
            }
            std::sort(offsets.begin(), offsets.end());
            EXPECT_NEAR(offsets[0], 0.9f, 1e-5f);
            EXPECT_NEAR(offsets[1], 1.0f, 1e-5f);
            EXPECT_EQ(PowerSource::PowerSourceIndex, 2);
            EXPECT_EQ(PlayerController::Instance->MaxStoreNum, PlayerController::Instance->MaxSizes[1]);
            std::vector<ResearchStation*> stations;
            w.FindObjectsOfType(stations, false);
            ASSERT_EQ(stations.size(), 1u);
            ResearchStation& station = *stations[0];
            EXPECT_EQ(station.CurrentLevel, 4);
            EXPECT_FALSE(station.Caped_obj->activeSelf()) << "level 2's cap is five rungs";
            ASSERT_TRUE(station.upgradeArea->gameObject().activeSelf());
            EXPECT_EQ(station.upgradeArea->UpgradeLevel, 4);
            EXPECT_EQ(station.UpgradeIcon->sprite.Get(), station.Upgrades[4]->Icon.Get());
            EXPECT_TRUE(ActiveSelf(w, "Buildings/WrapperArea")) << "the replayed unlock rung reveals the wrapping factory's area";
            std::vector<PowerSource*> all;
            w.FindObjectsOfType(all, false);
            for (PowerSource* src : all) {
                std::vector<PowerPump*> mine;
                src->gameObject().GetComponentsInChildren<PowerPump>(mine, true);
                int shown = 0;
                for (PowerPump* p : mine) shown += p->gameObject().activeSelf();
                EXPECT_EQ(src->Pumps.size() + static_cast<size_t>(shown), mine.size()) << "no pump effect lost";
            }
            std::vector<Bot*> bots;
            w.FindObjectsOfType(bots, false);
            auto* greenHouse = dynamic_cast<GreenHouse*>(BuildingTag::GetFactory(BuildingType::GreenHouse));
            ASSERT_NE(greenHouse, nullptr);
            const glm::vec3 row = greenHouse->BotPoint->position();
            EXPECT_TRUE(std::any_of(bots.begin(), bots.end(), [&](Bot* b) {
                return glm::length(glm::vec2(b->transform().position().x - row.x, b->transform().position().z - row.z)) < 1.5f;
            })) << "the bought bot is replayed at the greenhouse's bot point";
            EXPECT_TRUE(Sleigh::Instance->TargetArea->gameObject().activeSelf());
        });
    EXPECT_EQ(powerAtFirstFrame, 2) << "a source built at load gives its power before its agent's first stroke";
    EXPECT_GE(pumpShown.size(), 2u) << "strokes launch the sources' pump effects";
    EXPECT_FALSE(pumpBack.empty()) << "the event at the end of a pump's animation hides it and hands it back";
    // Offsets 1 and 0.9 of a 0.8 s stroke: the 0.9 worker strikes 0.08 s (about 5 frames) later.
    ASSERT_EQ(firstStroke.size(), 2u);
    const long early = firstStroke.rbegin()->second, late = firstStroke.begin()->second;
    EXPECT_GE(late - early, 4) << "restored workers hammer out of phase";
    EXPECT_LE(late - early, 6);
    for (const sw::LogLine& line : log.Lines()) EXPECT_NE(line.level, sw::LogLevel::Error) << line.text;
}

// Level 0, factory built, five gifts carried: paying the first power source sends a worker
// out from the agents' home; the factory gets its unit only when the worker arrives.
TEST_F(LevelChange, ABoughtPowerSourcesWorkerWalksOutAndPowersTheFactoryOnArrival) {
    Seed([](sw::SettingsStore& s) {
        s.SetInt(kFactoryArea, 1);
        s.SetInt("Player_Storage_Gift1", 5);
    });
    sw::ScopedLogCapture log;
    Steer steer{{{3.5f, -1.5f}, {12.2f, -1.5f}, {12.2f, -3.5f}}};
    long bought = -1, powered = -1;
    bool startedAtBase = false;
    float offset = -1.0f;
    Run(
        1800,
        [&](sw::World& w, long f) {
            steer.Step(w, f);
            std::vector<PowerSource*> sources;
            w.FindObjectsOfType(sources, false);
            std::vector<Factory_gift1*> factories;
            w.FindObjectsOfType(factories, true);
            Factory_gift1* factory = factories.empty() ? nullptr : factories[0];
            if (bought < 0 && factory && !sources.empty() && sources[0]->CurrentAgent) {
                bought = f;
                Agent* a = sources[0]->CurrentAgent.Get();
                const glm::vec3 home = AgentBase::Instance->transform().position();
                startedAtBase = glm::length(a->transform().position() - home) < 1.5f && factory->PowerAmount == 0;
                offset = a->Anim->GetFloat("HammerOffset");
            }
            if (powered < 0 && factory && factory->PowerAmount == 1) powered = f;
        },
        [&](sw::World&) {});
    EXPECT_TRUE(steer.lifted);
    ASSERT_GT(bought, 0) << "the source was not bought";
    EXPECT_TRUE(startedAtBase) << "the worker sets out from the agents' home, the factory still unpowered";
    EXPECT_NEAR(offset, 0.0f, 1e-6f);
    EXPECT_GT(powered, bought + 60) << "the power comes with the worker, after its walk";
    for (const sw::LogLine& line : log.Lines()) EXPECT_NE(line.level, sw::LogLevel::Error) << line.text;
}

// A busy level changed at one moment or another: a worker walking out to a new source,
// another hammering, hungry and being fed by the player, the bot gathering or carrying
// food, a camera focus running. Whatever the moment, nothing logs an error, and the next
// level starts without the old hungry queue and without the old bots listening for it.
TEST_F(LevelChange, ALevelChangeAtAnyMomentCutsOffWorkersTheBotAndTheFocusWithoutAnError) {
    for (long at : {3L, 40L, 120L, 250L, 420L, 640L}) {
        SCOPED_TRACE("the level changes at frame " + std::to_string(at));
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        Seed([](sw::SettingsStore& s) {
            s.SetInt("Level_", 1);
            s.SetInt(kFactoryArea, 1);
            s.SetInt(kSource0, 1);
            s.SetInt("UpgradeLevel", 1);  // the first bot
        });
        sw::ScopedLogCapture log;
        int levelAfter = -1;
        bool queueGone = false, nobodyListening = false;
        Run(
            at + 40,
            [&](sw::World& w, long f) {
                if (LevelLoad::CurrentLevel != 1 || !PlayerController::Instance) return;
                PowerSource* working = SourceAt(w, "PowerSources/PowerSource0");
                PowerSource* walking = SourceAt(w, "PowerSources/PowerSource1");
                Factory* greenHouse = BuildingTag::GetFactory(BuildingType::GreenHouse);
                if (!working || !walking || !greenHouse || !working->CurrentAgent) return;
                if (f == 2) {
                    greenHouse->JustUnlocked();
                    walking->JustUnlocked();
                    working->CurrentAgent->CurrentEnergy = 20.0f;  // below its bar: hungry at once
                    Load(ItemType::Food, 3);
                }
                if (f == 30) PlayerController::Instance->transform().SetPosition(working->CurrentAgent->transform().position() + Vec3(1.5f, 0, 1.5f));
                if (f == 40) PlayerController::Instance->TouchCallback.Invoke(false);  // standing still: it eats
                if (f == std::max(2L, at - 20)) CameraFocusManager::Instance->SetTemporaryFocus(&Sleigh::Instance->transform());
                if (f == at) LevelLoad::LoadNextLevel();
            },
            [&](sw::World&) {
                levelAfter = LevelLoad::CurrentLevel;
                queueGone = !Agent::HasHungryAgent();
                nobodyListening = Agent::OnTargetHungry.Count() == 0;
            });
        EXPECT_EQ(levelAfter, 2);
        EXPECT_TRUE(queueGone) << "the old level's hungry queue was dropped";
        EXPECT_TRUE(nobodyListening) << "the old level's bots no longer wait for hungry workers";
        for (const sw::LogLine& line : log.Lines()) EXPECT_NE(line.level, sw::LogLevel::Error) << line.text;
    }
}

// Level 0 has no research: with the gift factory built and research stored from later
// levels, the station stays away (no researcher, no replayed rungs, no bot, the character
// at its first level) and the stored research level is kept as it was.
TEST_F(LevelChange, OnLevelZeroTheStationStaysAwayAndTheStoredResearchIsKept) {
    Seed([](sw::SettingsStore& s) {
        s.SetInt(kFactoryArea, 1);
        s.SetInt("UpgradeLevel", 3);
    });
    sw::ScopedLogCapture log;
    Run(
        120, [](sw::World&, long) {},
        [&](sw::World& w) {
            std::vector<ResearchStation*> stations;
            w.FindObjectsOfType(stations, true);
            ASSERT_EQ(stations.size(), 1u);
            EXPECT_FALSE(stations[0]->gameObject().activeSelf()) << "the factory's activation does nothing on level 0";
            EXPECT_EQ(stations[0]->LevelCaps.at(0), 0) << "level 0's cap";
            EXPECT_EQ(w.FindObjectOfType<Bot>(), nullptr) << "the bot rung is not replayed";
            EXPECT_FALSE(ActiveSelf(w, "Buildings/WrapperArea")) << "nor the unlock rung";
            EXPECT_EQ(PlayerController::Instance->MaxStoreNum, PlayerController::Instance->MaxSizes[0]);
            std::vector<Agent*> agents;
            w.FindObjectsOfType(agents);
            EXPECT_TRUE(agents.empty()) << "no researcher walks in";
            EXPECT_TRUE(BuildingTag::GetFactory(BuildingType::Factory_gift1)->IsWorking());
        });
    auto store = sw::SettingsStore::Open(data);
    EXPECT_EQ(store->GetInt("UpgradeLevel", -1), 3) << "the quit's permanent save does not write research on level 0";
    for (const sw::LogLine& line : log.Lines()) EXPECT_NE(line.level, sw::LogLevel::Error) << line.text;
}

// A save from before the greenhouse waited for the first power source, and from when the
// yard had two shelves by the sleigh: level 0 with the factory and the greenhouse bought
// but no power source yet. It loads without an error; the greenhouse stays away until the
// power source's area is paid, and then comes back built, without being paid again.
TEST_F(LevelChange, AnOlderSaveWithTheGreenhouseBoughtBeforeAnyPowerSourceLoadsAndKeepsIt) {
    constexpr const char* kGreenHouseArea = "1deb8324-3d36-4720-a1b9-eea1dd885b07";
    Seed([&](sw::SettingsStore& s) {
        s.SetInt(kFactoryArea, 1);
        s.SetInt(kGreenHouseArea, 1);
        s.SetInt("6a1d3b2f-9e4c-4d7b-8f80-2b3c4d5e6f71", 0);  // the shelves' item counts
        s.SetInt("7b2e4c3a-af5d-4e8c-9091-3c4d5e6f7082", 0);
    });
    sw::ScopedLogCapture log;
    Run(
        60, [](sw::World&, long) {},
        [&](sw::World& w) {
            EXPECT_TRUE(ActiveSelf(w, "PowerSources/PowerArea0"));
            EXPECT_FALSE(ActiveSelf(w, "Buildings/GreenHouseArea"));
        });
    Seed([](sw::SettingsStore& s) { s.SetInt(kSource0, 1); });
    Run(
        60, [](sw::World&, long) {},
        [&](sw::World&) {
            Factory* gh = BuildingTag::GetFactory(BuildingType::GreenHouse);
            ASSERT_NE(gh, nullptr);
            EXPECT_TRUE(gh->IsWorking()) << "the greenhouse paid for in the older save stands";
        });
    auto store = sw::SettingsStore::Open(data);
    EXPECT_TRUE(PrefsCodec::GetBool(*store, kGreenHouseArea));
    for (const sw::LogLine& line : log.Lines()) EXPECT_NE(line.level, sw::LogLevel::Error) << line.text;
}

// A save whose sleigh was paid just before the game was closed: on resume the character
// boards at once and the level changes a few hundred frames in. The game is killed at
// random instants around the change; every save left behind is the old level whole or the
// new one with only the permanent keys (research, shown buildings, shown cities).
TEST_F(LevelChange, AKillDuringTheDepartureLeavesTheOldLevelOrTheNewOne) {
    std::mt19937 rng(2412);
    int oldLevels = 0, newLevels = 0;
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        Seed([](sw::SettingsStore& s) {
            s.SetInt("Level_", 1);
            s.SetInt(kFactoryArea, 1);
            s.SetInt(std::string(kSleighArea) + "1", 1);
            s.SetInt("UpgradeLevel", 1);
        });
        const pid_t pid = StartProgram("--headless --data-dir '" + data + "'");
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(20000, 400000)(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        auto store = sw::SettingsStore::Open(data);
        const int level = store->GetInt("Level_", -1);
        EXPECT_EQ(store->GetInt("UpgradeLevel", -1), 1) << "research is kept whatever the instant";
        if (level == 1) {
            ++oldLevels;
            EXPECT_EQ(store->GetInt(kFactoryArea, 0), 1) << "the old level is whole";
        } else {
            ++newLevels;
            EXPECT_EQ(level, 2);
            EXPECT_FALSE(store->HasKey(kFactoryArea)) << "the old level's keys are gone";
            EXPECT_FALSE(store->HasKey(std::string(kSleighArea) + "1"));
            EXPECT_EQ(PrefsCodec::GetIntArray(*store, "ShowedCities").front(), 1);
        }
    }
    ::testing::Test::RecordProperty("old_levels", oldLevels);
    ::testing::Test::RecordProperty("new_levels", newLevels);
}

}  // namespace
