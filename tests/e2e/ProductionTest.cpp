// The shipped yard, headless: a restored worker hammers at its power source and tires, a
// bot bought by research feeds it from the greenhouse, the player feeds a tired one, and
// the fed factory wraps what the player brings to its container; counts survive a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/WorldText.h"
#include "engine/store/SettingsStore.h"
#include "game/bots/Bot.h"
#include "game/items/PlayerController.h"
#include "game/production/Agent.h"
#include "game/production/Factory_gift1.h"
#include "game/production/Factory_gift2.h"
#include "game/production/GreenHouse.h"
#include "game/production/PowerSource.h"
#include "game/spending/BuildingTag.h"
#include "tests/e2e/HeadlessGame.h"

namespace {

constexpr const char* kFactoryArea = "04cbd5f5-0ded-4ee0-b138-4dd86a20e27b";
constexpr const char* kSource0 = "a4c1e2f3-1b2c-4d3e-8f4a-0b1c2d3e4f50";

class Yard : public HeadlessGameTest {
protected:
    // Starts the yard from a save with the gift factory and its first power source built,
    // on game level `level` with `research` rungs bought.
    void SeedBuiltSource(int level, int research) {
        Seed([&](sw::SettingsStore& s) {
            s.SetInt("Level_", level);
            s.SetInt(kFactoryArea, 1);
            s.SetInt(kSource0, 1);
            s.SetInt("UpgradeLevel", research);
        });
    }
    static PowerSource* Source(sw::World& w) {
        std::vector<PowerSource*> sources;
        w.FindObjectsOfType(sources);
        return sources.size() == 1 ? sources[0] : nullptr;
    }
    // The wrapping factory, which registers itself by its building type.
    static Factory_gift2* Wrapper() {
        return static_cast<Factory_gift2*>(BuildingTag::GetFactory(BuildingType::Factory_gift2));
    }
    static void StandAt(Vec3 at) {
        PlayerController* p = PlayerController::Instance.Get();
        p->transform().SetPosition(at);
    }
};

// Level 1 with the first research rung (a bot) bought and one power source built: the
// restored worker hammers at its source from the first frame, goes hungry, and the bot,
// replayed by the greenhouse, feeds it food gathered in the greenhouse.
TEST_F(Yard, ARestoredWorkerHammersAtItsSourceGoesHungryAndTheBotFeedsIt) {
    data = FreshDataDir("bot-feeds");
    SeedBuiltSource(1, 1);
    sw::ScopedLogCapture log;
    int strokes = 0, strokesAtHungry = -1;
    bool fedByBot = false, someoneTired = false, subscribed = false;
    float distanceAtStart = -1.0f, last = -1.0f;
    Run(
        90 * 60,
        [&](sw::World& w, long f) {
            PowerSource* src = Source(w);
            Agent* a = src ? src->CurrentAgent.Get() : nullptr;
            if (!a) return;
            if (!subscribed) {
                subscribed = true;
                a->OnHammer += sw::Delegate<>::Lambda([&strokes] { ++strokes; });
                distanceAtStart = glm::distance(a->transform().position(), src->AgentStandPos->position());
            }
            if (f == 2) BuildingTag::GetFactory(BuildingType::GreenHouse)->JustUnlocked();
            if (a->IsInQueue() && strokesAtHungry < 0) strokesAtHungry = strokes;
            if (a->TiredIcon->activeSelf()) someoneTired = true;
            // Nobody else feeds it here: energy that rises came from the bot.
            if (a->IsWorking && last >= 0.0f && a->CurrentEnergy > last + 1.0f) fedByBot = true;
            last = a->CurrentEnergy;
        },
        [&](sw::World& w) {
            EXPECT_GE(distanceAtStart, 0.0f) << "the built source has its worker at load";
            EXPECT_LT(distanceAtStart, 0.05f) << "a restored worker stands at its spot at once, it does not walk there";
            EXPECT_GT(strokesAtHungry, 20) << "the hammer strokes of the work animation reach the source";
            EXPECT_TRUE(fedByBot) << "the bot brought food from the greenhouse to the hungry worker";
            EXPECT_FALSE(someoneTired) << "with the bot feeding it, the worker never runs dry";
            std::vector<Bot*> bots;
            w.FindObjectsOfType(bots);
            ASSERT_EQ(bots.size(), 1u) << "one bot rung bought, one bot";
            EXPECT_TRUE(bots[0]->Agent()->isOnNavMesh()) << "the bot never walked through a building";
        });
    for (const sw::LogLine& line : log.Lines()) EXPECT_NE(line.level, sw::LogLevel::Error) << line.text;
}

// Level 0 (no research, so no bot) with one power source built: nobody feeds its worker
// until it tires; the player, standing still beside it with food, wakes it.
TEST_F(Yard, ThePlayerFeedsATiredWorkerByStandingBesideIt) {
    data = FreshDataDir("player-feeds");
    SeedBuiltSource(0, 0);
    Agent* tired = nullptr;
    Run(
        100 * 60,  // a worker's 90 energy lasts 90 s of work
        [&](sw::World& w, long f) {
            if (f < 3) return;
            PowerSource* src = Source(w);
            Agent* a = src ? src->CurrentAgent.Get() : nullptr;
            if (a && !tired && a->TiredIcon->activeSelf()) {
                tired = a;
                EXPECT_FALSE(a->IsWorking);
                EXPECT_EQ(a->CurrentEnergy, 0.0f);
                Load(ItemType::Food, 3);
            }
            if (tired && f % 60 == 0 && PlayerController::Instance->ItemCount(ItemType::Food) == 3) {
                StandAt(tired->transform().position() + Vec3(1.5f, 0, 1.5f));
            }
            if (tired && tired->CurrentCarrier && tired->CurrentEnergy == 0.0f && f % 30 == 0)
                PlayerController::Instance->TouchCallback.Invoke(false);  // the finger lifts: standing still
        },
        [&](sw::World& w) {
            ASSERT_NE(tired, nullptr) << "a worker nobody feeds tires";
            EXPECT_TRUE(tired->IsWorking) << "it wakes with the first item";
            EXPECT_FALSE(tired->TiredIcon->activeSelf());
            EXPECT_GT(tired->CurrentEnergy, 60.0f);
            EXPECT_EQ(PlayerController::Instance->ItemCount(ItemType::Food), 0)
                << "needed 90 / 30 = 3, the player had 3";
            EXPECT_EQ(w.FindObjectOfType<Bot>(), nullptr) << "level 0 has no research, so no bot";
        });
}

TEST_F(Yard, TheFedFactoryWrapsContainerItemsUntilItsGridIsFullAndTheCountSurvivesARestart) {
    data = FreshDataDir("fed-factory");
    int containerAtEnd = -1;
    Run(
        60 * 60,
        [&](sw::World& w, long f) {
            if (f == 2) {
                Wrapper()->JustUnlocked();
                Load(ItemType::Gift1, 16);
            }
            if (f == 30) {
                Factory_gift2* factory = Wrapper();
                StandAt(factory->Container->transform().position() + Vec3(2.1f, 0, -2.1f));
            }
            if (f == 40) PlayerController::Instance->TouchCallback.Invoke(false);
            (void)w;
        },
        [&](sw::World&) {
            Factory_gift2* factory = Wrapper();
            FactoryContainer* c = factory->Container.Get();
            ItemSpawner* grid = factory->Spawner.Get();
            EXPECT_FALSE(grid->HasSpace()) << "six products on six cells";
            EXPECT_EQ(grid->MaxIndex, 6);
            // Sixteen brought: six became products, and the container refilled to its ten
            // while the player stood there; with the grid full the ten wait.
            EXPECT_EQ(PlayerController::Instance->ItemCount(ItemType::Gift1), 0);
            EXPECT_EQ(c->Count(), 10);
            EXPECT_EQ(c->Num_txt->text, "10/10");
            for (sw::Transform* t : grid->transform().children()) {
                Item* item = t->gameObject().GetComponent<Item>();
                if (!item) continue;  // the shelf's own model
                EXPECT_EQ(item->Type, ItemType::Gift2);
            }
            containerAtEnd = c->Count();
        });
    // The factory was unlocked by hand above, not through its build area, so nothing has
    // stored it as built: after the restart it stands only once it is unlocked again, the
    // way its build area does at load. Until then its container is not in the yard either,
    // so it can take no gifts from a player walking by.
    size_t containersBeforeUnlock = 99;
    Run(
        5,
        [&](sw::World& w, long f) {
            if (f == 1) {
                std::vector<FactoryContainer*> early;
                w.FindObjectsOfType(early);
                containersBeforeUnlock = early.size();
                Wrapper()->Unlock(true);
            }
        },
        [&](sw::World& w) {
            EXPECT_EQ(containersBeforeUnlock, 0u);
            std::vector<FactoryContainer*> containers;
            w.FindObjectsOfType(containers);
            ASSERT_EQ(containers.size(), 1u);
            EXPECT_EQ(containers[0]->Count(), containerAtEnd);
        });
}

// Level 2 with the gift factory built and five research rungs bought (among them the
// wrapping factory's reveal and the greenhouse's first upgrade): the greenhouse, its first
// upgrade and the wrapping factory bought through their areas with gifts from the
// player's pile; after a restart both stand again, the plants of levels 0 and 1 each grow
// one fresh item, the container keeps its count and the bot goes back to work.
TEST_F(Yard, BuildingsBoughtThroughTheirAreasComeBackAfterARestart) {
    data = FreshDataDir("buy-restart");
    Seed([](sw::SettingsStore& s) {
        s.SetInt("Level_", 2);
        s.SetInt(kFactoryArea, 1);
        s.SetInt(kSource0, 1);  // its area opens the greenhouse's
        s.SetInt("UpgradeLevel", 5);
    });
    auto area = [](sw::World& w, const char* path) { return w.Find(path); };
    int container = -1;
    Run(
        50 * 60,
        [&](sw::World& w, long f) {
            if (f == 2) Load(ItemType::Gift1, 110);  // the gift factory's upgrade area, opening where it stands, takes some too
            const char* stops[] = {"Buildings/GreenHouseArea", "Buildings/WrapperArea", "GreenHouseSite/GreenHouse/Upgrade"};
            for (int i = 0; i < 3; ++i) {
                if (f != 10 + 300 * i) continue;
                sw::GameObject* a = area(w, stops[i]);
                ASSERT_NE(a, nullptr) << stops[i];
                ASSERT_TRUE(a->activeInHierarchy()) << stops[i] << " is open by now";
                StandAt(a->transform().position());
            }
            if (f > 10 && f % 60 == 5) PlayerController::Instance->TouchCallback.Invoke(false);
            if (f == 1500) {
                Factory_gift2* factory = Wrapper();
                StandAt(factory->Container->transform().position() + Vec3(2.1f, 0, -2.1f));
            }
        },
        [&](sw::World&) {
            EXPECT_TRUE(BuildingTag::GetFactory(BuildingType::GreenHouse)->IsWorking());
            EXPECT_EQ(BuildingTag::GetFactory(BuildingType::GreenHouse)->CurrentLevel, 1) << "its first upgrade was paid";
            Factory_gift2* factory = Wrapper();
            EXPECT_TRUE(factory->IsWorking());
            container = factory->Container->Count();
            EXPECT_GT(container, 0) << "the rest of the pile went into the container";
        });
    Run(
        3, [](sw::World&, long) {},
        [&](sw::World&) {
            auto* gh = static_cast<GreenHouse*>(BuildingTag::GetFactory(BuildingType::GreenHouse));
            EXPECT_TRUE(gh->IsWorking());
            for (size_t level = 0; level < gh->Plants.size(); ++level)
                for (auto& plant : gh->Plants[level].Items) {
                    EXPECT_EQ(plant->gameObject().activeSelf(), level <= 1) << "levels 0 and 1 are on again";
                    int items = 0;
                    for (sw::Transform* t : plant->Itempoint->children()) items += t->gameObject().GetComponent<Item>() != nullptr;
                    EXPECT_EQ(items, level <= 1 ? 1 : 0) << "a fresh item on every plant that is on";
                }
            Factory_gift2* factory = Wrapper();
            EXPECT_TRUE(factory->IsWorking());
            EXPECT_EQ(factory->Container->Count(), container);
            Bot* bot = PlayerController::Instance->world().FindObjectOfType<Bot>();
            ASSERT_NE(bot, nullptr);
            EXPECT_NE(bot->CurrentTask.Get(), nullptr) << "the greenhouse works at load, so the bot starts at once";
        });
}

// Level 3 with six research rungs bought: the wrapping factory's reveal and its first
// upgrade grant replay at load, before the factory stands. Bought through its area, the
// factory opens its upgrade area at once, as it does after a restart.
TEST_F(Yard, AnUpgradeGrantedBeforeTheWrappingFactoryStandsOpensItsAreaOnceItIsBought) {
    data = FreshDataDir("wrapper-grant");
    SeedBuiltSource(3, 6);
    constexpr const char* kUpgrade = "WrapperSite/Factory/Upgrade";
    auto expectOffered = [&](sw::World& w, const char* when) {
        Factory_gift2* factory = Wrapper();
        ASSERT_TRUE(factory->IsWorking()) << when;
        EXPECT_EQ(factory->CurrentLevel, 0) << when;
        EXPECT_EQ(factory->DesiredLevel, 1) << when;
        sw::GameObject* area = w.Find(kUpgrade);
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(area->activeInHierarchy()) << when;
    };
    Run(
        12 * 60,
        [&](sw::World& w, long f) {
            if (f == 2) Load(ItemType::Gift1, 15);
            if (f == 10) {
                EXPECT_FALSE(Wrapper()->IsWorking());
                sw::GameObject* buildArea = w.Find("Buildings/WrapperArea");
                ASSERT_TRUE(buildArea && buildArea->activeInHierarchy()) << "revealed by the replayed rung";
                StandAt(buildArea->transform().position());
            }
            if (f > 10 && f % 60 == 5) PlayerController::Instance->TouchCallback.Invoke(false);
        },
        [&](sw::World& w) { expectOffered(w, "in the session that bought it"); });
    Run(
        3, [](sw::World&, long) {}, [&](sw::World& w) { expectOffered(w, "after a restart"); });
}

// The locked gift factory shows its placeholder where it will stand; and the researcher,
// made from the workers' template, is never fed: food stays on a pile standing beside it
// and it never asks the bots for any.
TEST_F(Yard, TheLockedFactoryShowsItsSiteAndTheResearcherTakesNoFood) {
    data = FreshDataDir("site-researcher");
    bool siteShown = false;
    Run(
        10, [&](sw::World& w, long f) {
            if (f != 5) return;
            std::vector<Factory_gift1*> factories;
            w.FindObjectsOfType(factories, true);
            ASSERT_EQ(factories.size(), 1u);
            Factory_gift1* factory = factories[0];
            EXPECT_FALSE(factory->gameObject().activeInHierarchy());
            siteShown = factory->DestructFactory && factory->DestructFactory->gameObject().activeInHierarchy();
        },
        [](sw::World&) {});
    EXPECT_TRUE(siteShown) << "the placeholder shows while the factory is locked";

    std::filesystem::remove_all(data);
    SeedBuiltSource(1, 0);
    Agent* researcher = nullptr;
    Run(
        300,
        [&](sw::World& w, long f) {
            if (f == 5) {
                std::vector<Agent*> agents;
                w.FindObjectsOfType(agents);
                for (Agent* a : agents)
                    if (!a->Feedable) researcher = a;
                ASSERT_NE(researcher, nullptr) << "the station's researcher stands at it";
                Load(ItemType::Food, 3);
            }
            if (researcher && f == 60) StandAt(researcher->transform().position() + Vec3(1.0f, 0, 1.0f));
            if (researcher && f > 60 && f % 30 == 0) PlayerController::Instance->TouchCallback.Invoke(false);
        },
        [&](sw::World&) {
            ASSERT_NE(researcher, nullptr);
            EXPECT_EQ(researcher->CurrentEnergy, 0.0f);
            EXPECT_FALSE(researcher->IsWorking);
            EXPECT_FALSE(researcher->IsInQueue());
            EXPECT_EQ(PlayerController::Instance->ItemCount(ItemType::Food), 3);
        });
}

}  // namespace
