// The real content, headless, with a scripted finger: gifts from the heap pay the gift
// factory's build area, a quit in the middle of the payment resumes with the right
// counts, the built factory and the chained area come back at the next start, and the
// developer key completes the area the player stands in.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/input/InputState.h"
#include "engine/store/SettingsStore.h"
#include "game/core/PrefsCodec.h"
#include "game/items/PlayerController.h"
#include "game/spending/BuildArea.h"
#include "game/spending/BuildingTag.h"
#include "game/spending/Factory.h"
#include "game/spending/UpgradeArea.h"
#include "tests/e2e/HeadlessGame.h"
#include "tests/support/CommittedValue.h"

namespace {

constexpr const char* kFactoryAreaId = "04cbd5f5-0ded-4ee0-b138-4dd86a20e27b";
constexpr const char* kGreenHouseAreaId = "1deb8324-3d36-4720-a1b9-eea1dd885b07";
constexpr const char* kPowerArea0Id = "a4c1e2f3-1b2c-4d3e-8f4a-0b1c2d3e4f50";
constexpr int kFactoryCost = 10;

// A finger that walks the player through ground points: it goes down once, drags
// towards the next point each frame (a drag on screen is a walk on screen: right is +x,
// up is +z) and lifts when the last point is reached.
struct Walker {
    std::vector<glm::vec2> points;  // world x, z
    size_t next = 0;
    bool down = false, done = false;
    long doneFrame = -1;
    static constexpr glm::vec2 kAnchor{540, 1500};

    void Step(sw::World& w) {
        if (done || !PlayerController::Instance) return;  // the game scene is not up yet
        auto* input = w.Service<sw::InputState>();
        const glm::vec3 p = PlayerController::Instance->transform().position();
        while (next < points.size() && glm::distance(glm::vec2(p.x, p.z), points[next]) < 0.6f) ++next;
        if (next == points.size()) {
            if (down) input->InjectTouch(1, sw::TouchPhase::Ended, kAnchor);
            done = true;
            doneFrame = static_cast<long>(w.clock().frameCount);
            return;
        }
        const glm::vec2 d = glm::normalize(points[next] - glm::vec2(p.x, p.z));
        if (!down) {
            input->InjectTouch(1, sw::TouchPhase::Began, kAnchor);
            down = true;
            return;
        }
        input->InjectTouch(1, sw::TouchPhase::Moved, kAnchor + glm::vec2(d.x, -d.y) * 120.0f);
    }
};

// Through the heap in two passes (every column comes within reach), then east and north
// to the middle of the factory's build area.
Walker HeapToFactoryArea() { return {{{-1.9f, -2}, {-1.9f, 7}, {1.9f, 7}, {1.9f, -3}, {2, -15.5f}}}; }

BuildArea* Area(sw::World& w, const char* path) {
    sw::GameObject* go = nullptr;
    std::vector<BuildArea*> all;
    w.FindObjectsOfType(all, true);
    for (BuildArea* a : all)
        if (a->gameObject().transform().Path() == path) go = &a->gameObject();
    return go ? go->GetComponent<BuildArea>() : nullptr;
}

int Remaining(BuildArea* a, ItemType t) {
    auto it = a->RequiredItems_dict->find(t);
    return it == a->RequiredItems_dict->end() ? 0 : it->second;
}

void PressKey(sw::World& w, SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    w.Service<sw::InputState>()->HandleEvent(e);
}

using SpendAreaPlay = HeadlessGameTest;

TEST_F(SpendAreaPlay, HeapPaysTheFactoryAcrossAQuitAndTheChainComesBackBuilt) {
    data = FreshDataDir("spend");
    int carried = 0, paidBeforeQuit = 0, picked = 0;
    // Run 1: pick up the heap, stand in the area with the finger lifted, quit half-way.
    // Runs are repeatable (fixed frame time), so a first run on a scratch directory
    // tells when the finger lifts inside the area.
    long lifted = -1;
    const std::string real = data;
    data = FreshDataDir("spend-scout");
    {
        Walker walk = HeapToFactoryArea();
        Run(
            1200, [&](sw::World& w, long) { walk.Step(w); }, [&](sw::World&) { lifted = walk.doneFrame; });
    }
    std::filesystem::remove_all(data);
    data = real;
    ASSERT_GT(lifted, 0) << "the walk did not reach the area";
    {
        Walker walk = HeapToFactoryArea();
        // About half of the cost has left the pile 0.9 s after the finger lifts; the quit
        // comes while items are in the air.
        int inFlight = 0;
        Run(
            lifted + 54,
            [&](sw::World& w, long) {
                walk.Step(w);
                if (static_cast<long>(w.clock().frameCount) == lifted)
                    picked = PlayerController::Instance->ItemCount(ItemType::Gift1);
            },
            [&](sw::World& w) {
                ASSERT_TRUE(walk.done);
                BuildArea* area = Area(w, "Buildings/GiftFactoryArea");
                ASSERT_NE(area, nullptr);
                EXPECT_TRUE(area->gameObject().activeSelf());
                inFlight = area->InFlight(ItemType::Gift1);
                paidBeforeQuit = kFactoryCost - Remaining(area, ItemType::Gift1) + inFlight;
                carried = PlayerController::Instance->ItemCount(ItemType::Gift1);
            });
        EXPECT_GT(inFlight, 0);
        EXPECT_GE(picked, kFactoryCost);
        EXPECT_EQ(carried + paidBeforeQuit, picked) << "no gift is lost by quitting while gifts fly";
    }
    // The frame budget ends while items are still being paid: what arrived is saved.
    ASSERT_GT(paidBeforeQuit, 0);
    ASSERT_LT(paidBeforeQuit, kFactoryCost);
    {
        auto store = sw::SettingsStore::Open(data);
        EXPECT_EQ(store->GetInt(std::string(kFactoryAreaId) + "Gift1", -1), kFactoryCost - paidBeforeQuit);
        EXPECT_FALSE(PrefsCodec::GetBool(*store, kFactoryAreaId));
    }
    // Run 2: the panel resumes from the saved count; walk back in and finish paying.
    {
        Walker walk{{{1.5f, -8}, {2, -15.5f}}};
        bool resumed = false;
        int flagOnDisk = -1;
        Run(
            400,
            [&](sw::World& w, long) {
                BuildArea* area = Area(w, "Buildings/GiftFactoryArea");
                if (w.clock().frameCount == 2)
                    resumed = area && Remaining(area, ItemType::Gift1) == kFactoryCost - paidBeforeQuit &&
                              PlayerController::Instance->ItemCount(ItemType::Gift1) == carried;
                // The frame after completion, before any quit or focus loss, the flag is
                // already in the file: a process killed now keeps the building.
                if (flagOnDisk < 0 && area && !area->gameObject().activeSelf())
                    flagOnDisk = sw::test::CommittedInt(data, kFactoryAreaId);
                walk.Step(w);
            },
            [&](sw::World& w) {
                EXPECT_TRUE(resumed) << "the half-paid area did not resume with its saved count";
                EXPECT_EQ(flagOnDisk, 1);
                BuildArea* area = Area(w, "Buildings/GiftFactoryArea");
                ASSERT_NE(area, nullptr);
                EXPECT_FALSE(area->gameObject().activeSelf());
                Factory* factory = BuildingTag::GetFactory(BuildingType::Factory_gift1);
                ASSERT_NE(factory, nullptr);
                EXPECT_TRUE(factory->IsWorking());
                EXPECT_EQ(PlayerController::Instance->ItemCount(ItemType::Gift1),
                          carried - (kFactoryCost - paidBeforeQuit));
                // The factory opens its first power source's area; the greenhouse waits for that.
                BuildArea* next = Area(w, "PowerSources/PowerArea0");
                ASSERT_NE(next, nullptr);
                EXPECT_TRUE(next->gameObject().activeSelf());
                EXPECT_FALSE(Area(w, "Buildings/GreenHouseArea")->gameObject().activeSelf());
            });
    }
    {
        auto store = sw::SettingsStore::Open(data);
        EXPECT_TRUE(PrefsCodec::GetBool(*store, kFactoryAreaId));  // written at completion
    }
    // Run 3: built at load, the power source's area open, no factory upgrade before research
    // offers one; the developer key completes the power source's area the player walks into,
    // which opens the greenhouse's.
    {
        Walker walk;
        long pressed = -1;
        bool chainRestored = false;
        Run(
            600,
            [&](sw::World& w, long) {
                if (w.clock().frameCount == 2) {
                    BuildArea* next = Area(w, "PowerSources/PowerArea0");
                    chainRestored = next->gameObject().activeSelf();
                    const glm::vec3 at = next->transform().position();
                    // Above the factory and below the heap, then into the area's near edge
                    // (the power source's base stands in its middle).
                    walk.points = {{4.0f, -2.0f}, {at.x, -2.0f}, {at.x, at.z + 1.3f}};
                }
                if (walk.points.empty()) return;
                walk.Step(w);
                if (walk.done && pressed < 0 && static_cast<long>(w.clock().frameCount) > walk.doneFrame + 5) {
                    PressKey(w, SDLK_b);
                    pressed = static_cast<long>(w.clock().frameCount);
                }
            },
            [&](sw::World& w) {
                EXPECT_FALSE(Area(w, "Buildings/GiftFactoryArea")->gameObject().activeSelf());
                Factory* factory = BuildingTag::GetFactory(BuildingType::Factory_gift1);
                ASSERT_NE(factory, nullptr);
                EXPECT_TRUE(factory->IsWorking());
                ASSERT_NE(factory->Area.Get(), nullptr);
                EXPECT_FALSE(factory->Area->gameObject().activeInHierarchy()) << "research offers the upgrades";
                EXPECT_TRUE(chainRestored) << "the built factory did not open its power source's area at load";
                EXPECT_GT(pressed, 0);
                EXPECT_FALSE(Area(w, "PowerSources/PowerArea0")->gameObject().activeSelf());
                EXPECT_TRUE(Area(w, "Buildings/GreenHouseArea")->gameObject().activeSelf()) << "opened by the power source's";
                EXPECT_EQ(PlayerController::Instance->ItemCount(ItemType::Gift1), carried - (kFactoryCost - paidBeforeQuit));
            });
    }
    {
        auto store = sw::SettingsStore::Open(data);
        EXPECT_TRUE(PrefsCodec::GetBool(*store, kPowerArea0Id));
        EXPECT_FALSE(PrefsCodec::GetBool(*store, kGreenHouseAreaId));
    }
    // Run 4: the built power source's area opens its linked area at load.
    bool linkedAtLoad = false;
    Run(
        5,
        [&](sw::World& w, long) {
            BuildArea* a = Area(w, "Buildings/GreenHouseArea");
            linkedAtLoad = linkedAtLoad || (a && a->gameObject().activeSelf());
        },
        [](sw::World&) {});
    EXPECT_TRUE(linkedAtLoad) << "the built area did not open its linked area at load";
}

}  // namespace
