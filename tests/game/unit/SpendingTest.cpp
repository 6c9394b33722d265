// Spend areas, build and upgrade areas, resource panels, the factory ladder and the
// building registry.
#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "GameFixture.h"
#include "engine/content/Content.h"
#include "engine/platform/EngineTypes.h"
#include "engine/physics/Body.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/StableIdentifier.h"
#include "engine/ui/Text.h"
#include "game/items/ItemTypeData.h"
#include "game/core/LevelLoad.h"
#include "game/core/PrefsCodec.h"
#include "game/items/Carrier.h"
#include "game/presentation/HyperAudioManager.h"
#include "game/spending/BuildArea.h"
#include "game/spending/BuildingTag.h"
#include "game/spending/Factory.h"
#include "game/spending/ResourcePanel.h"
#include "game/spending/Resource_Tab.h"
#include "game/spending/UpgradeArea.h"

// A building that writes down every call of the contract.
class RecordingBuilding : public sw::Behaviour, public ISpendable {
    // Test double for the contract that spend areas call on their target. Its calls are kept as
    // text in the order they came in, so a test compares the whole vector and catches a missing,
    // extra or misplaced call in one check.
    SW_TYPE(RecordingBuilding)
public:
    std::vector<std::string> calls;
    void Unlock(bool Active) override { calls.push_back(Active ? "Unlock(true)" : "Unlock(false)"); }
    void JustUnlocked() override { calls.push_back("JustUnlocked"); }
    void Upgrade(bool Active) override { calls.push_back(Active ? "Upgrade(true)" : "Upgrade(false)"); }
    // The schema stays empty because calls is filled while a test runs and is not meant to be read
    // from content.
    static void Describe(sw::Schema<RecordingBuilding>&) {}
};
SW_DEFINE_TYPE(RecordingBuilding)

namespace {

// The two identifiers differ only in the last group. Both have to parse, since MakeArea
// dereferences the parse result without checking it. They also serve as key prefixes: the tests
// below read and write store entries built from these same strings.
constexpr const char* kAreaId = "11111111-2222-4333-8444-555555555555";
constexpr const char* kOtherId = "11111111-2222-4333-8444-666666666666";
// Seconds between two items leaving the carrier, which is 15 frames at the 60 per second that
// Seconds() assumes.
constexpr float kRate = 0.25f;
// Seconds an item spends in the air, 6 frames. It is shorter than kRate, so with both defaults an
// item lands before the next one leaves and at most one is flying. Tests that want payments to
// overlap lower DepleteRate instead.
constexpr float kFlight = 0.1f;

// Common ground for the area tests: one item template per kind, a tab template for the panels and
// a carrier whose stacks are ready. A test makes an area with MakeArea, sets its costs, calls
// Finish to start it, then drives it with Give, Enter and the carrier's TouchCallback, where true
// means touched or walking and false means stopped. Time moves only when frames are run.
class Spending : public GameFixture {
protected:
    Item* templates[kItemTypeCount] = {};
    ItemTypeData catalogue;
    Resource_Tab* tabTemplate = nullptr;
    Carrier* carrier = nullptr;
    sw::Collider* carrierCollider = nullptr;

    void SetUp() override {
        GameFixture::SetUp();
        for (ItemType t : kItemTypes) {
            Item* item = MakeItemTemplate(ItemTypeName(t), t, kFlight);
            templates[static_cast<int>(t)] = item;
            // The tabs look up their kinds in this catalogue, so it is filled from the same
            // templates that Give later copies.
            catalogue.RawData.push_back({t, item, {}});
        }
        sw::GameObject* tab = world->CreateTemplateObject("Tab");
        sw::GameObject* label = world->CreateTemplateObject("Amount", &tab->transform());
        tabTemplate = tab->AddComponent<Resource_Tab>();
        tabTemplate->ItemData = &catalogue;
        tabTemplate->Amount_txt = label->AddComponent<sw::Text>();

        // The carrier is built in two steps so that StorePoint is already wired when FinishBuild
        // starts the object.
        sw::GameObject* c = world->BeginBuildObject("Carrier", nullptr, false);
        c->SetTag("Carrier");
        sw::GameObject* pile = world->BeginBuildObject("Pile", &c->transform(), false);
        carrier = c->AddComponent<Carrier>();
        carrier->StorePoint = &pile->transform();
        // Kept in a member because Enter and Leave hand this collider to the area's trigger
        // handlers.
        carrierCollider = c->AddComponent<sw::SphereCollider>();
        world->FinishBuild(*c);
        Frames(1);  // the carrier's first frame makes its stacks
    }

    // Puts n copies straight into the carrier's stacks through ItemArrive, with no pickup and no
    // flight, so ItemCount is right as soon as this returns. With n at 0 nothing happens.
    void Give(ItemType t, int n) {
        for (int i = 0; i < n; ++i) carrier->ItemArrive(templates[static_cast<int>(t)]->Create(carrier->StorePoint.Get(), {}));
    }

    // An area of type A with its panel, collect point and target, built inactive or not.
    template <class A>
    A* MakeArea(const char* id, sw::Behaviour* target, bool active = true, const char* name = "Area") {
        sw::GameObject* go = world->BeginBuildObject(name, nullptr, false);
        // Set before any component is added, so an area asked for as inactive does not enable
        // during Finish. It then waits until something else shows it, as a linked area or an
        // upgrade area does.
        go->SetActive(active);
        go->AddComponent<sw::StableIdentifier>()->Value = *sw::StableId::Parse(id);
        sw::GameObject* panel = world->BeginBuildObject("Panel", &go->transform(), false);
        sw::GameObject* content = world->BeginBuildObject("Content", &panel->transform(), false);
        sw::GameObject* point = world->BeginBuildObject("Point", &go->transform(), false);
        A* a = go->AddComponent<A>();
        auto* p = panel->AddComponent<ResourcePanel>();
        p->ContentParent = &content->transform();
        p->Tab_prefab = tabTemplate;
        a->resourcePanel = p;
        a->ResourceCollectPoint = &point->transform();
        a->UnlockTarget = target;
        a->DepleteRate = kRate;
        return a;
    }
    // Ends construction and starts the area. Tests check tabs and building calls right after this
    // without running a frame, so they rely on the start-up work being done by the time it
    // returns.
    void Finish(sw::Behaviour* b) { world->FinishBuild(b->gameObject()); }

    RecordingBuilding* MakeRecorder(const char* name = "Building") {
        return world->CreateObject(name)->AddComponent<RecordingBuilding>();
    }

    // Calls the trigger handler directly, so a test needs neither a physics world nor positions.
    // The test on overlapping areas is the one that goes through real volumes.
    void Enter(SpendArea* a) { a->OnTriggerEnter(*carrierCollider); }
    void Leave(SpendArea* a) { a->OnTriggerExit(*carrierCollider); }
    // Rounds to the nearest whole frame rather than cutting off. For example 0.27 s gives 16.2 +
    // 0.5, cut to 16 frames, while 0.25 s gives exactly 15.
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
    // Reads the amounts a player would see, in the order of the panel's children. Inactive tabs
    // are skipped, so a kind that is paid in full drops out of the result instead of showing as
    // "0".
    std::vector<std::string> TabTexts(SpendArea* a) {
        std::vector<std::string> out;
        for (sw::Transform* t : a->resourcePanel->ContentParent->children())
            if (t->gameObject().activeSelf()) out.push_back(t->gameObject().GetComponent<Resource_Tab>()->Amount_txt->text);
        return out;
    }
};

TEST_F(Spending, DrainTakesKindsInTypeOrderOnePerRateAndCompletesOnTheLastArrival) {
    RecordingBuilding* b = MakeRecorder();
    BuildArea* a = MakeArea<BuildArea>(kAreaId, b);
    a->RequiredItems = {{ItemType::GoldBar, 3}, {ItemType::Gift1, 2}};
    // The area's own sound plays once, when it is paid in full.
    world->CreateObject("Audio")->AddComponent<HyperAudioManager>();
    sw::AudioClipAsset chime;
    chime.SetClip(sw::AudioClip::FromSamples("chime", 1, std::vector<int16_t>(441, 1000)));
    HyperAudioEvent finished;
    finished.clip = &chime;
    a->Finish_sfx = &finished;
    // Counts by clip name over everything the mixer has played so far, so a sound played twice
    // would show up as 2 at the final check.
    auto chimes = [&] {
        return std::count_if(mixer->Plays().begin(), mixer->Plays().end(), [](auto& p) { return p.clip == "chime"; });
    };
    Finish(a);
    EXPECT_EQ(TabTexts(a), (std::vector<std::string>{"2", "3"}));  // Gift1 first, as the table is ordered
    // An unpaid area reports Unlock(false) to its building at start-up, before anyone comes near
    // it.
    EXPECT_EQ(b->calls, (std::vector<std::string>{"Unlock(false)"}));
    Give(ItemType::GoldBar, 3);
    Give(ItemType::Gift1, 2);

    Enter(a);
    carrier->TouchCallback.Invoke(true);  // walking through takes nothing
    Seconds(1.0f);
    EXPECT_EQ(carrier->ItemCount(ItemType::Gift1), 2);
    carrier->TouchCallback.Invoke(false);
    // Frames counted from the stop: this runs 12, short of the 15 of one rate. The next 6 reach
    // frame 18, so exactly one gift has left. Another 15 reach frame 33, past the second departure
    // at 30.
    Seconds(kRate - 0.05f);
    EXPECT_EQ(carrier->ItemCount(ItemType::Gift1), 2);  // the first item waits one rate
    Seconds(0.1f);
    EXPECT_EQ(carrier->ItemCount(ItemType::Gift1), 1);
    EXPECT_EQ(carrier->ItemCount(ItemType::GoldBar), 3);
    Seconds(kRate);
    EXPECT_EQ(carrier->ItemCount(ItemType::Gift1), 0);
    EXPECT_EQ(carrier->ItemCount(ItemType::GoldBar), 3);  // the gifts go before the gold
    // Nine more frames reach frame 42. The second gift, which left at 30, has landed at about 36,
    // and the first gold bar is not due until 45, so the gold tab still reads 3.
    Seconds(kFlight + 0.05f);
    EXPECT_EQ(TabTexts(a), (std::vector<std::string>{"3"}));  // the paid tab went away
    // 0.6 s is 36 frames, ending at frame 78. The three bars left at 45, 60 and 75, so the carrier
    // is empty while the last bar is in the air until about 81. That gap is what shows that
    // landing, not leaving, completes the area.
    Seconds(3 * kRate - kFlight - 0.05f);
    EXPECT_EQ(carrier->ItemCount(ItemType::GoldBar), 0);
    EXPECT_TRUE(b->calls.size() == 1) << "completion waits for the last arrival";
    EXPECT_EQ(chimes(), 0);
    EXPECT_TRUE(a->gameObject().activeSelf());
    Seconds(kFlight + 0.05f);
    EXPECT_EQ(b->calls.back(), "JustUnlocked");
    EXPECT_EQ(chimes(), 1);
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_FALSE(a->resourcePanel->gameObject().activeSelf());
    // A built area's flag is stored under the bare identifier. The amounts still owed use the
    // identifier followed by the kind's name, as in the check below.
    EXPECT_TRUE(PrefsCodec::GetBool(store(), kAreaId));  // at once
    // The level is saved with the flag, the area's counts too: nothing is left to pay.
    EXPECT_EQ(store().GetInt(std::string(kAreaId) + "Gift1", -1), 0);
    // The area gives up the carrier's callback when it completes, although the carrier did not
    // walk out and no exit was reported.
    EXPECT_TRUE(carrier->TouchCallback.IsEmpty());
}

TEST_F(Spending, CompletionSavesTheLevelTogetherWithItsFlag) {
    RecordingBuilding* b = MakeRecorder();
    BuildArea* a = MakeArea<BuildArea>(kAreaId, b);
    a->RequiredItems = {{ItemType::Gift1, 1}};
    Finish(a);
    Give(ItemType::Gift1, 1);
    // Stands for the carrier's and the shelves' saves: they must see the area paid.
    std::vector<bool> builtWhenSaved;
    // Each save adds one entry with the flag's value at that moment. Comparing with a vector
    // holding a single true therefore checks two things: exactly one save ran, and the flag was
    // written before it.
    LevelLoad::OnSaveData += sw::Delegate<>::Lambda([&] { builtWhenSaved.push_back(PrefsCodec::GetBool(store(), kAreaId)); });
    Enter(a);
    carrier->TouchCallback.Invoke(false);
    Seconds(kRate + kFlight + 0.1f);
    ASSERT_EQ(b->calls.back(), "JustUnlocked");
    EXPECT_EQ(builtWhenSaved, std::vector<bool>{true}) << "saved in the frame the flag was written";
}

// Two overlapping areas reached through their real trigger volumes: the one entered last
// replaces the carrier's callback; leaving it leaves the carrier with no place at all,
// though it still stands in the first.
TEST_F(Spending, OverlappingAreasThroughTheirTriggersOnlyTheLastEnteredHearsTheCarrier) {
    // SetUp built the carrier before this call, which is why it is switched off and on again below
    // once it has a body and a place.
    sw::InstallPhysics(*world);
    carrier->gameObject().AddComponent<sw::Body>();
    static_cast<sw::SphereCollider*>(carrierCollider)->radius = 0.5f;
    // Far outside both areas, so that joining the physics world does not count as entering either
    // one.
    carrier->transform().SetPosition({-20, 0, 0});
    carrier->gameObject().SetActive(false);
    carrier->gameObject().SetActive(true);  // its collider joins the physics world
    auto area = [&](const char* id, const char* name, float x) {
        BuildArea* a = MakeArea<BuildArea>(id, MakeRecorder(name), true, name);
        // Five are asked for and the carrier gets four, so neither area can complete and hide
        // itself during the walk.
        a->RequiredItems = {{ItemType::Gift1, 5}};
        a->transform().SetPosition({x, 0, 0});
        auto* box = a->gameObject().AddComponent<sw::BoxCollider>();
        box->isTrigger = true;
        box->size = {4, 2, 4};
        Finish(a);
        return a;
    };
    BuildArea* first = area(kAreaId, "First", 0);    // x from -2 to 2
    BuildArea* second = area(kOtherId, "Second", 3);  // x from 1 to 5
    Give(ItemType::Gift1, 4);
    // Moving the transform alone tells the areas nothing. The frames give physics time to step and
    // report what was entered or left.
    auto walkTo = [&](float x) {
        carrier->transform().SetPosition({x, 0, 0});
        Frames(2);
    };
    walkTo(-1);
    EXPECT_EQ(first->CurrentCarrier.Get(), carrier);
    // With a radius of 0.5 the carrier covers x from 1 to 2, the strip both boxes share. Back at
    // -1 it covers -1.5 to -0.5, which lies in the first box only.
    walkTo(1.5f);  // into the second, still inside the first
    EXPECT_EQ(second->CurrentCarrier.Get(), carrier);
    carrier->TouchCallback.Invoke(false);  // the carrier stops
    EXPECT_TRUE(second->CurrentDeplition);
    EXPECT_FALSE(first->CurrentDeplition);
    walkTo(-1);  // out of the second only
    EXPECT_TRUE(carrier->TouchCallback.IsEmpty());
    EXPECT_FALSE(second->CurrentDeplition);
    EXPECT_FALSE(second->CurrentCarrier);
    EXPECT_EQ(first->CurrentCarrier.Get(), carrier);
    carrier->TouchCallback.Invoke(false);
    EXPECT_FALSE(first->CurrentDeplition);  // it no longer hears the carrier
}

TEST_F(Spending, ShortCarrierPaysWhatItHasAndTheRestIsSavedOnlyOnTheSignal) {
    BuildArea* a = MakeArea<BuildArea>(kAreaId, MakeRecorder());
    a->RequiredItems = {{ItemType::Gift1, 5}};
    Finish(a);
    Give(ItemType::Gift1, 2);
    Enter(a);
    carrier->TouchCallback.Invoke(false);
    // Time for three departures, though only two items exist: the drain has to cope with an empty
    // stack. The tab then shows 5 - 2 = 3.
    Seconds(3 * kRate + kFlight);
    EXPECT_EQ(TabTexts(a), (std::vector<std::string>{"3"}));
    // Partial payments stay in memory until OnSaveData is raised. A key already present here would
    // mean the area saves on its own, apart from the carrier's stock.
    EXPECT_FALSE(store().HasKey(std::string(kAreaId) + "Gift1"));
    LevelLoad::OnSaveData.Invoke();
    EXPECT_EQ(store().GetInt(std::string(kAreaId) + "Gift1"), 3);
}

TEST_F(Spending, TouchDuringADrainStopsItButFlyingItemsStillCount) {
    BuildArea* a = MakeArea<BuildArea>(kAreaId, MakeRecorder());
    a->RequiredItems = {{ItemType::Gift1, 6}};
    Finish(a);
    Give(ItemType::Gift1, 6);
    Enter(a);
    carrier->TouchCallback.Invoke(false);
    Seconds(kRate + 0.02f);  // one item has left and is flying
    carrier->TouchCallback.Invoke(true);
    // The item has left the carrier but has not been paid yet, so it is counted separately. Once
    // it lands, the carrier's 5 and the tab's 5 add up again: 6 minus the one that flew.
    EXPECT_EQ(a->InFlight(ItemType::Gift1), 1);
    Seconds(1.0f);
    EXPECT_EQ(carrier->ItemCount(ItemType::Gift1), 5);
    EXPECT_EQ(TabTexts(a), (std::vector<std::string>{"5"}));
    Leave(a);
    EXPECT_TRUE(carrier->TouchCallback.IsEmpty());
}

// Restarting the drain while items fly must neither overpay nor complete twice, and the
// developer key must complete once whatever is still on its way.
TEST_F(Spending, SurplusNeverCompletesTwice) {
    struct Case {
        const char* name;
        bool devKey;
    };
    for (const Case c : {Case{"restarted drain", false}, Case{"developer key", true}}) {
        SCOPED_TRACE(c.name);
        // Both rounds use the same identifier. Without this the first round's flag would make the
        // second area start as already built.
        store().DeleteAll();
        RecordingBuilding* b = MakeRecorder();
        BuildArea* a = MakeArea<BuildArea>(kAreaId, b);
        a->RequiredItems = {{ItemType::Gift1, 2}};
        a->DepleteRate = 0.05f;
        Finish(a);
        // Drops what the previous round left on the carrier, so that each round starts with
        // exactly six gifts.
        carrier->CarriedItems[ItemType::Gift1].clear();
        Give(ItemType::Gift1, 6);
        Enter(a);
        sw::ScopedLogCapture log;
        if (!c.devKey) {
            // Items of the first drain are in flight (0.1 s) when the drain restarts.
            carrier->TouchCallback.Invoke(false);
            Frames(4);
            carrier->TouchCallback.Invoke(true);
            carrier->TouchCallback.Invoke(false);
            Frames(4);
            carrier->TouchCallback.Invoke(true);
            carrier->TouchCallback.Invoke(false);
        } else {
            carrier->TouchCallback.Invoke(false);
            Frames(4);  // one item flying
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = SDLK_b;
            // The key press is fed in by hand and lasts one step. The BeginFrame after that step
            // closes the input frame before the longer wait below.
            input->BeginFrame();
            input->HandleEvent(e);
            world->Step(1.0f / 60.0f);
            input->BeginFrame();
        }
        Seconds(1.0f);
        EXPECT_EQ(std::count(b->calls.begin(), b->calls.end(), "JustUnlocked"), 1);
        EXPECT_EQ(carrier->ItemCount(ItemType::Gift1), c.devKey ? 5 : 4);
        // The item landing after completion must pass quietly too: no warning or error may be
        // logged for it.
        EXPECT_EQ(log.Lines().size(), 0u);
        a->gameObject().SetActive(false);
    }
}

// An item landing after the level was left (its scene is replaced at the end of the
// frame, its keys are wiped) builds nothing, so no purchase leaks into the next level.
TEST_F(Spending, ArrivalWhileTheLevelIsLeftBuildsNothing) {
    RecordingBuilding* b = MakeRecorder();
    BuildArea* a = MakeArea<BuildArea>(kAreaId, b);
    a->RequiredItems = {{ItemType::Gift1, 1}};
    Finish(a);
    Give(ItemType::Gift1, 1);
    Enter(a);
    carrier->TouchCallback.Invoke(false);
    Seconds(kRate + 0.02f);
    // A flying item is a child of the collect point, which is how the test gets hold of it.
    ASSERT_EQ(a->ResourceCollectPoint->children().size(), 1u);
    Item* flying = a->ResourceCollectPoint->children()[0]->gameObject().GetComponent<Item>();
    world->LoadScene(1);  // what a level change asks for
    // Delivers the landing by hand after the scene change was asked for but before it happens. The
    // building keeps its start-up call only, and no flag is written.
    a->onItemReach(flying);
    EXPECT_EQ(b->calls, (std::vector<std::string>{"Unlock(false)"}));
    EXPECT_FALSE(store().HasKey(kAreaId));
}

// A save while the last items fly counts them as paid; a game that ends before they land
// comes back to an area with nothing left to pay, which must still get built.
TEST_F(Spending, AreaSavedWhileItsLastItemsFlyIsBuiltAfterARestart) {
    BuildArea* before = MakeArea<BuildArea>(kAreaId, MakeRecorder("Before"));
    before->RequiredItems = {{ItemType::Gift1, 2}};
    Finish(before);
    Give(ItemType::Gift1, 2);
    Enter(before);
    carrier->TouchCallback.Invoke(false);
    // 0.52 s is 31 frames. The gifts left at 15 and 30 and the first has landed, so the save
    // records 2 - 1 landed - 1 flying = 0, while the flag is still unset.
    Seconds(2 * kRate + 0.02f);  // both have left, the last is still on its way
    ASSERT_EQ(before->InFlight(ItemType::Gift1), 1);
    LevelLoad::OnSaveData.Invoke();
    EXPECT_EQ(store().GetInt(std::string(kAreaId) + "Gift1", -1), 0);
    EXPECT_FALSE(PrefsCodec::GetBool(store(), kAreaId));
    before->gameObject().SetActive(false);  // the game ends here, the item never lands
    // Drops the listeners of the first run before the second area is made, so that area's own
    // listeners are added afterwards and stay.
    LevelLoad::OnSaveData.Clear();

    RecordingBuilding* b = MakeRecorder("After");
    BuildArea* after = MakeArea<BuildArea>(kAreaId, b, true, "After");
    after->RequiredItems = {{ItemType::Gift1, 2}};
    Finish(after);
    Frames(2);
    // The building hears JustUnlocked, as for a purchase, and not Unlock(true), which is for areas
    // whose flag was already saved.
    EXPECT_EQ(b->calls, (std::vector<std::string>{"Unlock(false)", "JustUnlocked"}));
    EXPECT_TRUE(PrefsCodec::GetBool(store(), kAreaId));
    EXPECT_FALSE(after->gameObject().activeSelf());
}

TEST_F(Spending, BuiltAreaRestoresItsBuildingAndOpensItsChainAtLoad) {
    PrefsCodec::SetBool(store(), kAreaId, true);
    // Three cases in one table: Gift1 has 7 saved and uses that instead of its configured 10, Food
    // has 0 saved and drops out, and GoldBar has no key and keeps its configured 2.
    store().SetInt(std::string(kOtherId) + "Gift1", 7);  // half paid before a restart
    store().SetInt(std::string(kOtherId) + "Food", 0);   // paid in full
    RecordingBuilding* first = MakeRecorder("First");
    RecordingBuilding* second = MakeRecorder("Second");
    BuildArea* next = MakeArea<BuildArea>(kOtherId, second, false, "Next");
    next->RequiredItems = {{ItemType::Food, 5}, {ItemType::Gift1, 10}, {ItemType::GoldBar, 2}};
    // Finished while inactive, and before the area that links to it. It is a's start-up that
    // activates it, and only then does it load its amounts and fill its panel.
    Finish(next);
    BuildArea* a = MakeArea<BuildArea>(kAreaId, first);
    a->RequiredItems = {{ItemType::Gift1, 3}};
    a->LinkedArea = next;
    Finish(a);
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_EQ(first->calls, (std::vector<std::string>{"Unlock(true)"}));
    EXPECT_TRUE(next->gameObject().activeSelf());
    EXPECT_EQ(second->calls, (std::vector<std::string>{"Unlock(false)"}));
    EXPECT_EQ(*next->RequiredItems_dict, (SpendArea::Table{{ItemType::Gift1, 7}, {ItemType::GoldBar, 2}}));
    EXPECT_EQ(TabTexts(next), (std::vector<std::string>{"7", "2"}));
}

// Both sides: the linked area stays hidden while the area before it is unpaid (a fresh
// game, and one half paid before a restart), and shows once that one is paid.
TEST_F(Spending, CompletingABuildAreaShowsItsLinkedArea) {
    BuildArea* next = MakeArea<BuildArea>(kOtherId, MakeRecorder("Second"), false, "Next");
    next->RequiredItems = {{ItemType::Gift1, 1}};
    Finish(next);
    BuildArea* a = MakeArea<BuildArea>(kAreaId, MakeRecorder("First"));
    a->RequiredItems = {{ItemType::Gift1, 1}};
    a->LinkedArea = next;
    Finish(a);
    EXPECT_FALSE(next->gameObject().activeSelf()) << "the area before it is not built yet";
    // Enabling runs the area's start-up decision again, so this checks the unpaid branch a second
    // time without building a new area.
    a->gameObject().SetActive(false);  // the level reloads: the area enables again, still unpaid
    a->gameObject().SetActive(true);
    EXPECT_FALSE(next->gameObject().activeSelf()) << "an unpaid area opens nothing when it enables again";
    Give(ItemType::Gift1, 1);
    Enter(a);
    carrier->TouchCallback.Invoke(false);
    Seconds(kRate + kFlight + 0.05f);
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_TRUE(next->gameObject().activeSelf());
    EXPECT_EQ(TabTexts(next), (std::vector<std::string>{"1"}));
}

TEST_F(Spending, TargetThatIsNotABuildingIsAnInvalidCastNamingTheObject) {
    sw::GameObject* rock = world->CreateObject("Rock");
    sw::Behaviour* notABuilding = rock->AddComponent<sw::SphereCollider>();
    sw::ScopedLogCapture log;
    BuildArea* a = MakeArea<BuildArea>(kAreaId, notABuilding);
    a->RequiredItems = {{ItemType::Gift1, 1}};
    Finish(a);
    EXPECT_TRUE(log.Contains("invalid cast: UnlockTarget Rock (SphereCollider) is not a building"));
    EXPECT_TRUE(log.Contains("Area (BuildArea)"));
    // The bad target is dropped after the log line, leaving the area without a building, and the
    // frames below must run without one.
    EXPECT_EQ(a->Target(), nullptr);
    Frames(2);  // play goes on

    // A building listed after other behaviours of its object is still the one served.
    auto* building = rock->AddComponent<RecordingBuilding>();
    // The reference still names the collider. The area looks through the components of that object
    // for a building, which is why it finds the one added just above.
    BuildArea* b = MakeArea<BuildArea>(kOtherId, notABuilding, true, "Other");
    Finish(b);
    EXPECT_EQ(b->Target(), building);
    EXPECT_EQ(building->calls, (std::vector<std::string>{"Unlock(false)"}));
}

TEST_F(Spending, PanelTabThatWentBackToItsPoolIsNotTouchedAgain) {
    BuildArea* a = MakeArea<BuildArea>(kAreaId, MakeRecorder());
    a->RequiredItems = {{ItemType::Gift1, 1}, {ItemType::GoldBar, 2}};
    Finish(a);
    Give(ItemType::Gift1, 1);
    Enter(a);
    carrier->TouchCallback.Invoke(false);
    Seconds(kRate + kFlight + 0.05f);  // the gift tab is hidden and back in the pool
    Leave(a);
    BuildArea* b = MakeArea<BuildArea>(kOtherId, MakeRecorder("Other"), true, "Other");
    b->RequiredItems = {{ItemType::Food, 4}};
    Finish(b);  // takes the recycled tab
    // Makes sure the second area really shows its own amount before the first area is paid again.
    // Had the first kept a reference to its old gift tab, the next payment could write into this
    // panel.
    ASSERT_EQ(TabTexts(b), (std::vector<std::string>{"4"}));
    Give(ItemType::GoldBar, 1);
    Enter(a);
    carrier->TouchCallback.Invoke(false);
    Seconds(kRate + kFlight + 0.05f);
    EXPECT_EQ(TabTexts(a), (std::vector<std::string>{"1"}));
    EXPECT_EQ(TabTexts(b), (std::vector<std::string>{"4"}));
}

// ---- the factory ladder --------------------------------------------------------------

class Ladder : public Spending {
protected:
    Factory* factory = nullptr;
    UpgradeArea* area = nullptr;
    int active = 0;
    void SetUp() override {
        Spending::SetUp();
        sw::GameObject* go = world->BeginBuildObject("Factory", nullptr, false);
        factory = go->AddComponent<Factory>();
        area = MakeArea<UpgradeArea>(kAreaId, factory, false, "Upgrade");
        factory->Area = area;
        factory->UpgradeCosts = {{{{ItemType::Gift1, 2}}}, {{{ItemType::GoldBar, 3}}}, {{{ItemType::Food, 4}}}};
        factory->OnActive += sw::Delegate<>::Lambda([this] { ++active; });
        Finish(area);
    }
    void Build() { world->FinishBuild(factory->gameObject()); }
    // Gives exactly the price, stops in the area and waits until the last item has landed. For n =
    // 2 that is 0.65 s, 39 frames, with the last landing at about 36. The carrier stays in the
    // area afterwards, so call Leave before paying again.
    void Pay(ItemType t, int n) {
        Give(t, n);
        Enter(area);
        carrier->TouchCallback.Invoke(false);
        Seconds(n * kRate + kFlight + 0.05f);
    }
};

TEST_F(Ladder, AreaShowsExactlyWhileUpgradesAreOnOffer) {
    Build();
    EXPECT_FALSE(area->gameObject().activeSelf());  // nothing offered
    factory->UnlockUpgrade(1);
    EXPECT_TRUE(area->gameObject().activeSelf());
    EXPECT_EQ(area->UpgradeLevel, 0);
    EXPECT_EQ(*area->RequiredItems_dict, (SpendArea::Table{{ItemType::Gift1, 2}}));
    factory->UnlockUpgrade(2);  // while shown: only the offer changes
    EXPECT_EQ(factory->DesiredLevel, 2);
    EXPECT_EQ(area->UpgradeLevel, 0);
    // Upgrade(false) announces an unpaid level and must not raise CurrentLevel. Only a paid one
    // does.
    factory->Upgrade(false);
    EXPECT_EQ(factory->CurrentLevel, 0);

    Pay(ItemType::Gift1, 2);
    EXPECT_EQ(factory->CurrentLevel, 1);
    EXPECT_EQ(active, 1);
    // The flag's key ends in the level the area was at when it was paid, so reaching level 1
    // writes "0".
    EXPECT_TRUE(PrefsCodec::GetBool(store(), std::string(kAreaId) + "0"));
    // Two levels are on offer and one is paid, so the area stays up and moves on to the next price
    // by itself. It hides once CurrentLevel catches up with DesiredLevel.
    EXPECT_EQ(area->UpgradeLevel, 1);
    EXPECT_EQ(TabTexts(area), (std::vector<std::string>{"3"}));
    Leave(area);
    Pay(ItemType::GoldBar, 3);
    EXPECT_EQ(factory->CurrentLevel, 2);
    EXPECT_EQ(active, 2);
    EXPECT_FALSE(area->gameObject().activeSelf());  // the last offered level is paid
    factory->UnlockUpgrade(3);
    EXPECT_TRUE(area->gameObject().activeSelf());
    EXPECT_EQ(area->UpgradeLevel, 2);
    EXPECT_EQ(TabTexts(area), (std::vector<std::string>{"4"}));
}

TEST_F(Ladder, PaidLevelsReplayAtLoadUpToTheFirstUnpaidOne) {
    PrefsCodec::SetBool(store(), std::string(kAreaId) + "0", true);
    // Partial payments of an upgrade carry the level between identifier and kind, so amounts for
    // different levels do not mix. Here 1 gold bar is still owed out of the configured 3.
    store().SetInt(std::string(kAreaId) + "1GoldBar", 1);
    // Set before Build, since the replay of paid levels happens at start-up. Level 0 is paid and
    // level 1 is not, so it stops at CurrentLevel 1 and offers the rest.
    factory->DesiredLevel = 2;
    Build();
    EXPECT_EQ(factory->CurrentLevel, 1);
    EXPECT_TRUE(area->gameObject().activeSelf());
    EXPECT_EQ(area->UpgradeLevel, 1);
    EXPECT_EQ(*area->RequiredItems_dict, (SpendArea::Table{{ItemType::GoldBar, 1}}));
    EXPECT_EQ(active, 0);  // replaying is not buying
}

// Each level wears its model; past the last model the last one stays.
TEST_F(Ladder, EachLevelWearsItsModelAndTheLastOneBeyond) {
    sw::ModelAsset built, bigger;
    // The level is the index into this list, held at the last entry: 0 wears built, 1 wears
    // bigger, and 2 also wears bigger because there is no third model.
    factory->LevelModels = {&built, &bigger};
    auto* look = factory->gameObject().AddComponent<sw::MeshRenderer>();
    factory->LevelRenderer = look;
    Build();
    EXPECT_EQ(look->Model.Get(), &built);
    factory->UnlockUpgrade(2);
    Pay(ItemType::Gift1, 2);
    EXPECT_EQ(look->Model.Get(), &bigger);
    Leave(area);
    Pay(ItemType::GoldBar, 3);
    ASSERT_EQ(factory->CurrentLevel, 2);
    EXPECT_EQ(look->Model.Get(), &bigger);
}

// The developer key completes a level while an item still flies: that item lands
// without counting against the next level's cost.
TEST_F(Ladder, ItemStillFlyingWhenALevelCompletesDoesNotPayTheNextOne) {
    // The second level asks for the same kind as the first. With different kinds a gift landing
    // late could not be mistaken for payment and the test would prove nothing.
    factory->UpgradeCosts[1] = {{{ItemType::Gift1, 5}}};
    Build();
    // All three levels are offered so that the area stays shown after the first one completes.
    factory->UnlockUpgrade(3);
    Give(ItemType::Gift1, 2);
    Enter(area);
    carrier->TouchCallback.Invoke(false);
    Seconds(kRate + 0.02f);  // one gift in the air
    ASSERT_EQ(area->InFlight(ItemType::Gift1), 1);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_b;
    input->HandleEvent(e);
    Frames(1);
    input->BeginFrame();
    EXPECT_EQ(factory->CurrentLevel, 1);
    Seconds(1.0f);
    EXPECT_EQ(area->UpgradeLevel, 1);
    // Still the full 5 after a second. The late gift was not counted, and the drain stopped with
    // the old level, or the second gift on the carrier would have brought this down to 4.
    EXPECT_EQ(*area->RequiredItems_dict, (SpendArea::Table{{ItemType::Gift1, 5}}));
    EXPECT_EQ(TabTexts(area), (std::vector<std::string>{"5"}));
}

TEST_F(Ladder, CompletingALevelTellsJustUnlockedThenUpgrade) {
    auto* b = world->CreateObject("Recorder")->AddComponent<RecordingBuilding>();
    sw::GameObject* go = world->BeginBuildObject("Upgrade2", nullptr, false);
    go->AddComponent<sw::StableIdentifier>()->Value = *sw::StableId::Parse(kOtherId);
    world->FinishBuild(*go);
    UpgradeArea* u = MakeArea<UpgradeArea>(kOtherId, b, true, "Upgrade3");
    Finish(u);
    PrefsCodec::SetBool(store(), std::string(kOtherId) + "4", true);
    // No frame is run before the check: Initialize reads the saved flag and answers within the
    // call.
    u->Initialize({{ItemType::Gift1, 1}}, 4, false);  // already paid: answered at once
    EXPECT_EQ(b->calls, (std::vector<std::string>{"Upgrade(true)"}));
    b->calls.clear();
    u->Initialize({{ItemType::Gift1, 1}}, 5, false);
    EXPECT_EQ(b->calls, (std::vector<std::string>{"Upgrade(false)"}));
    Give(ItemType::Gift1, 1);
    Enter(u);
    carrier->TouchCallback.Invoke(false);
    Seconds(kRate + kFlight + 0.05f);
    // Upgrade(false) comes from Initialize. On payment JustUnlocked arrives before Upgrade(true),
    // so a building hears of the purchase before it changes level.
    EXPECT_EQ(b->calls, (std::vector<std::string>{"Upgrade(false)", "JustUnlocked", "Upgrade(true)"}));
}

// ---- the registry ----------------------------------------------------------------------

TEST_F(Spending, RegistryFindsBuildingsByTypeUntilTheLevelChanges) {
    // Type and factory are set before FinishBuild because the tag registers itself when the object
    // starts.
    auto makeTag = [&](const char* name, BuildingType type, Factory* f) {
        sw::GameObject* go = world->BeginBuildObject(name, nullptr, false);
        auto* tag = go->AddComponent<BuildingTag>();
        tag->Type = type;
        tag->factory = f;
        world->FinishBuild(*go);
        return tag;
    };
    Factory* f = world->CreateObject("F")->AddComponent<Factory>();
    BuildingTag* gift = makeTag("Gift", BuildingType::Factory_gift1, f);
    makeTag("Station", BuildingType::ResearchStation, nullptr);
    EXPECT_EQ(BuildingTag::GetFactory(BuildingType::Factory_gift1), f);
    EXPECT_EQ(BuildingTag::GetTrasnform(BuildingType::Factory_gift1), &gift->transform());
    // A registered building without a factory gives null, while a type nobody registered throws.
    // Callers can tell the two apart.
    EXPECT_EQ(BuildingTag::GetFactory(BuildingType::ResearchStation), nullptr);
    EXPECT_THROW(BuildingTag::GetFactory(BuildingType::GreenHouse), sw::GameError);
    sw::ScopedLogCapture log;
    makeTag("Twin", BuildingType::Factory_gift1, nullptr);
    EXPECT_TRUE(log.Contains("a building of type Factory_gift1 is already registered"));
    // The first one registered wins. The twin is logged and leaves the entry as it was, otherwise
    // this would now give null.
    EXPECT_EQ(BuildingTag::GetFactory(BuildingType::Factory_gift1), f);
    LevelLoad::OnSceneChange.Invoke();
    EXPECT_EQ(BuildingTag::Buildings, nullptr);
    EXPECT_THROW(BuildingTag::GetFactory(BuildingType::Factory_gift1), sw::GameError);
}

// ---- before play ------------------------------------------------------------------------

TEST(SpendingContent, CheckReportsATargetThatIsNotABuildingAndDuplicateIdentifiers) {
    // This test has no fixture, so it registers the types the scene file names itself.
    sw::RegisterEngineTypes();
    RegisterGameTypes();
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("sw_spend_check_" + std::to_string(::getpid()));
    fs::create_directories(root / "scenes");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before Content reads it.
    std::ofstream(root / "build.json") << R"({"scenes": ["scenes/yard.json"]})";
    std::ofstream(root / "scenes/yard.json") << R"({"objects": [
      {"name": "Rock", "components": [{"type": "SphereCollider"}]},
      {"name": "Area", "components": [{"type": "StableIdentifier", "Id": "11111111-2222-4333-8444-555555555555"},
                                      {"type": "BuildArea", "UnlockTarget": "Rock"}]},
      {"name": "Twin", "components": [{"type": "StableIdentifier", "Id": "11111111-2222-4333-8444-555555555555"}]}
    ]})";
    sw::World scratch;
    sw::Content content(root, scratch);
    std::vector<std::string> problems;
    // One pass has to report both problems, in object order, so the bad target at objects[1] must
    // not stop the check before the repeated identifier at objects[2].
    EXPECT_FALSE(content.CheckAll(problems));
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "scenes/yard.json: objects[1]: Area (BuildArea): invalid cast: UnlockTarget Rock (SphereCollider) is not a building",
                            "scenes/yard.json: objects[2]: Twin (StableIdentifier): expected each stable identifier once in the file, "
                            "found 11111111-2222-4333-8444-555555555555 also on Area (StableIdentifier) (objects[1])"}));
    fs::remove_all(root);
}

}  // namespace
