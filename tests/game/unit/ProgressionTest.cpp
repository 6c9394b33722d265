// Camera focus shown once per building kind and handed back; the city name typed out the
// first time a level is played; the level progress ring.
#include "GameFixture.h"
#include "engine/anim/Animation.h"
#include "engine/render/WorldText.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/LevelLoad.h"
#include "game/core/PrefsCodec.h"
#include "game/camera/CameraController.h"
#include "game/camera/CameraFocusManager.h"
#include "game/items/PlayerController.h"
#include "game/progression/LevelProgress_Circle.h"
#include "game/progression/Statuemanager.h"
#include "game/spending/BuildingTag.h"

namespace {

// Steps a simulated world frame by frame and checks on-screen state against what lands in the
// store. Scenes are built unfinished, wired through public fields and then finished, so components
// start with their references in place. Frames advances time at 60 steps a second unless a frame
// time is given, and waits are counted in those steps. Lists that outlive a level are written when
// LevelLoad::OnPermanantSaveData is invoked, so the tests raise that signal before reading the
// store back.
class Progression : public GameFixture {
protected:
    PlayerController* player = nullptr;
    void SetUp() override {
        GameFixture::SetUp();
        sw::GameObject* p = world->BeginBuildObject("Player", nullptr, false);
        player = p->AddComponent<PlayerController>();
        player->MaxSizes = {4};
        player->PlayerSpeeds = {5};
        world->FinishBuild(*p);
    }
};

TEST_F(Progression, ABuildingKindIsShownOnceWithTheInputOffAndTheListOutlivesTheLevel) {
    sw::GameObject* b = world->BeginBuildObject("Station", nullptr, false);
    b->transform().SetPosition({20, 0, 0});
    b->AddComponent<BuildingTag>()->Type = BuildingType::ResearchStation;
    world->FinishBuild(*b);
    sw::GameObject* rig = world->CreateObject("Rig");
    auto* controller = rig->AddComponent<CameraController>();
    auto* focus = rig->AddComponent<CameraFocusManager>();
    focus->FocusDuration = 1.0f;
    // Lets the controller settle on the player first, so the later return to the player is a real
    // change of target.
    Frames(2);
    EXPECT_EQ(controller->Target.Get(), &player->transform());
    EXPECT_TRUE(player->CanMove);

    focus->SetTemporaryFocus(BuildingType::ResearchStation);
    EXPECT_EQ(controller->Target.Get(), &b->transform());
    EXPECT_FALSE(player->CanMove);
    // 59 frames are 0.983 s, just short of the 1 s FocusDuration; the two after them reach 1.017 s
    // and must end the focus.
    Frames(59);
    EXPECT_FALSE(player->CanMove);
    Frames(2);
    EXPECT_EQ(controller->Target.Get(), &player->transform());
    EXPECT_TRUE(player->CanMove);

    focus->SetTemporaryFocus(BuildingType::ResearchStation);  // shown before: nothing
    EXPECT_TRUE(player->CanMove);
    EXPECT_EQ(controller->Target.Get(), &player->transform());

    // A focus dropped by a sequence that took the input (boarding the sleigh) ends at once
    // and its pending end never plugs the input back in.
    focus->SetTemporaryFocus(&b->transform());
    player->Plug(false);
    focus->DropFocus();
    EXPECT_EQ(controller->Target.Get(), &player->transform());
    // 90 frames are 1.5 s, well past the 1 s duration, so an end still pending from the dropped
    // focus would have fired by now.
    Frames(90);
    EXPECT_FALSE(player->CanMove);

    // Two focuses ran, but the stored list holds one entry: focusing on a transform records no
    // building kind.
    LevelLoad::OnPermanantSaveData.Invoke();
    EXPECT_EQ(PrefsCodec::GetIntArray(store(), "FocuesBuildings"),
              std::vector<int32_t>{static_cast<int32_t>(BuildingType::ResearchStation)});
    sw::GameObject* rig2 = world->CreateObject("Rig2");
    rig2->AddComponent<CameraController>();
    // A second manager takes the place of the next level's. No frame runs before the check, so the
    // list must be there as soon as the component is added.
    auto* next = rig2->AddComponent<CameraFocusManager>();
    EXPECT_EQ(next->FocusedBuildings, std::vector<BuildingType>{BuildingType::ResearchStation});
}

class CityName : public GameFixture {
protected:
    Statuemanager* statues = nullptr;
    sw::WorldText* label = nullptr;
    sw::WorldText* writing = nullptr;
    void Make(std::vector<std::string> names) {
        sw::GameObject* m = world->BeginBuildObject("Statues", nullptr, false);
        sw::GameObject* t = world->BeginBuildObject("Name", &m->transform(), false);
        // Starts hidden, so an active label later proves that the manager showed it.
        t->SetActive(false);
        label = t->AddComponent<sw::WorldText>();
        sw::GameObject* wr = world->BeginBuildObject("Writing", &m->transform(), false);
        writing = wr->AddComponent<sw::WorldText>();
        statues = m->AddComponent<Statuemanager>();
        statues->Text = label;
        statues->Writing_txt = writing;
        // One statue per name keeps the two lists equally long. The loop reads names.size(), so it
        // has to run before names is moved from.
        for (size_t i = 0; i < names.size(); ++i) statues->Statues.emplace_back(world->CreateObject("Statue"));
        statues->StatueNames = std::move(names);
        world->FinishBuild(*m);
        world->FinishBuild(*t);
        world->FinishBuild(*wr);
    }
};

TEST_F(CityName, TheFirstVisitTypesTheNameBlinksAndErasesItThenShowsTheLabel) {
    Make({"Elfa"});
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        seen.push_back(writing->text);
    }
    // One more letter each frame (the first is typed at the first frame's start), a frame
    // for the unseen space, then the cursor.
    EXPECT_EQ(seen, (std::vector<std::string>{"El", "Elf", "Elfa", "Elfa", "Elfa I"}));
    EXPECT_FALSE(label->gameObject().activeSelf());
    Frames(24);  // 0.4 s
    EXPECT_EQ(writing->text, "Elfa ");
    Frames(24 * 5 + 4);  // four more blinks, their last wait, the first removal
    // The first removal takes the trailing space of "Elfa ", so the name still reads whole at this
    // point.
    EXPECT_EQ(writing->text, "Elfa");
    Frames(40);
    EXPECT_FALSE(writing->gameObject().activeSelf());
    EXPECT_TRUE(label->gameObject().activeSelf());
    EXPECT_EQ(label->text, "Elfa");
    LevelLoad::OnPermanantSaveData.Invoke();
    EXPECT_EQ(PrefsCodec::GetIntArray(store(), "ShowedCities"), std::vector<int32_t>{0});
}

TEST_F(CityName, ALevelSeenBeforeShowsItsLabelAtOnce) {
    // Stored before Make, so the manager finds the visit already recorded when it starts.
    PrefsCodec::SetIntArray(store(), "ShowedCities", {0});
    Make({"Elfa"});
    Frames(2);
    EXPECT_TRUE(label->gameObject().activeSelf());
    EXPECT_EQ(writing->text, "");
}

TEST_F(GameFixture, TheProgressRingLabelsTheLevelsAndEasesATenthOfTheGapPerFrame) {
    sw::GameObject* go = world->CreateObject("Ring");
    // Kept inactive while the image and texts are wired, so the ring first becomes active with its
    // references set.
    go->SetActive(false);
    auto* fill = world->CreateObject("Fill", &go->transform())->AddComponent<sw::UiImage>();
    auto* now = world->CreateObject("Now", &go->transform())->AddComponent<sw::Text>();
    auto* next = world->CreateObject("Next", &go->transform())->AddComponent<sw::Text>();
    auto* ring = go->AddComponent<LevelProgress_Circle>();
    ring->fillImage = fill;
    ring->num1_text = now;
    ring->num2_text = next;
    go->SetActive(true);
    EXPECT_EQ(LevelProgress_Circle::instance.Get(), ring);
    // A fill other than zero, so the check after RefreshAll proves a reset and not just a starting
    // value.
    fill->SetFillAmount(0.8f);
    ring->RefreshAll(4);
    EXPECT_EQ(now->text, "4");
    EXPECT_EQ(next->text, "5");
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.0f);
    ring->Fill_Change(0.5f);
    Frames(1);
    EXPECT_NEAR(fill->fillAmount, 0.05f, 1e-5f) << "a tenth of the gap in one frame";
    // Ten steps in all leave 0.9^10 = 0.349 of the gap, a fill of about 0.326. Nine of them are
    // six times longer than usual, so easing scaled by time would miss this value.
    Frames(9, 1.0f / 10.0f);  // per frame, whatever the frame time
    EXPECT_NEAR(fill->fillAmount, 0.5f * (1.0f - std::pow(0.9f, 10.0f)), 1e-4f);
    // After 50 steps the gap is 0.5 * 0.9^50, about 0.003, inside the tolerance of 0.01.
    Frames(40);
    EXPECT_NEAR(fill->fillAmount, 0.5f, 0.01f);
    // With the test switch on, testLevel replaces the argument: RefreshAll(2) labels 7 and 8, not
    // 2 and 3.
    ring->isTestNum = true;
    ring->testLevel = 7;
    ring->RefreshAll(2);
    EXPECT_EQ(now->text, "7");
    EXPECT_EQ(next->text, "8");
    EXPECT_EQ(ring->perc_virtual, 0.0f);
}

}  // namespace
