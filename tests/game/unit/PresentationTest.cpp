// The settings menu and its switches, the carried-items strip, touch indicators, the
// resource splash and the small scene effects, on the shipped templates.
#include <stdexcept>
#include <algorithm>

#include "GameFixture.h"
#include "engine/anim/AnimSystem.h"
#include "engine/anim/Animator.h"
#include "engine/content/Content.h"
#include "engine/input/RecordingVibrator.h"
#include "engine/physics/Body.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/EngineTypes.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderAssets.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/items/ItemTypeData.h"
#include "game/core/LevelLoad.h"
#include "game/input/TouchIndicator.h"
#include "game/input/TouchIndicatorManager.h"
#include "game/items/PlayerController.h"
#include "game/presentation/ExpandController.h"
#include "game/presentation/GroundMat.h"
#include "game/presentation/HyperAudioManager.h"
#include "game/presentation/Inventory.h"
#include "game/presentation/MaterialOffset.h"
#include "game/presentation/PanelScaler.h"
#include "game/presentation/ParticlePool.h"
#include "game/presentation/SFXSettingBtn.h"
#include "game/presentation/SplashManager.h"
#include "game/presentation/SplashSolo.h"
#include "game/core/Vibration.h"
#include "game/presentation/VibrationSettingBtn.h"
#include "game/spending/Resource_Tab.h"

namespace {

// Runs the menu, the carried-items strip, touch indicators, splashes and small effects in a scene
// loaded from content. SetUp installs the engine systems and a recording vibrator before it loads
// the scene, and tests then reach scene objects by path through On. They act by button clicks,
// static events, injected touches or direct calls, step frames of a sixtieth of a second, and read
// the components back. Settings are checked in the fixture's store and sounds in its mixer.
class Presentation : public GameFixture {
protected:
    // Both pointers are borrowed: the world owns the services, so they must not be deleted here.
    sw::Content* content = nullptr;
    sw::RecordingVibrator* vibrator = nullptr;

    void SetUp() override {
        GameFixture::SetUp();
        sw::RegisterEngineTypes();
        sw::InstallUi(*world);
        sw::InstallPhysics(*world);
        sw::InstallAnim(*world);
        // Registered under the base type, so code that asks the world for a vibrator gets the
        // recorder. The cast back gives the tests its pulse count.
        vibrator = static_cast<sw::RecordingVibrator*>(
            world->AddService<sw::Vibrator>(std::make_unique<sw::RecordingVibrator>()));
        content = world->AddService(std::make_unique<sw::Content>(std::string(SW_SOURCE_DIR) + "/content", *world));
        // The scene comes from the test scenarios, while the templates it shows come from the
        // shipped content folder. Both roots are set before the load.
        content->AddSearchRoot(std::string(SW_SOURCE_DIR) + "/tests/scenarios/game/scenes");
        content->Install();
        ASSERT_TRUE(world->LoadSceneNow(-1, "presentation"));
        // One frame runs so that tests see the components after their first update.
        Frames(1);
    }
    // Throws instead of returning null because callers use the result at once. A fatal test
    // assertion is no option here, as it needs a function returning void.
    template <class T>
    T* On(const char* path) {
        sw::GameObject* go = world->Find(path);
        T* c = go ? go->GetComponent<T>() : nullptr;
        if (!c) throw std::runtime_error(std::string("no such component at ") + path);  // fails the test
        return c;
    }
    // A frame with fingers down at these top-left pixels (1080x1920), by finger id.
    void Fingers(std::initializer_list<std::pair<int, glm::vec2>> down, std::initializer_list<int> up = {}) {
        input->BeginFrame();
        // A finger already known is sent as moved even if its position is unchanged, and a new one
        // as began. Fingers still down are therefore listed again in each call.
        for (auto& [id, p] : down)
            input->InjectTouch(id, input->FindTouch(id) ? sw::TouchPhase::Moved : sw::TouchPhase::Began, p);
        // A lifted finger ends where it last was, and an id that is not down is ignored.
        for (int id : up)
            if (const sw::Touch* t = input->FindTouch(id)) input->InjectTouch(id, sw::TouchPhase::Ended, t->position);
        // The step follows the injection so that the game sees these touches in this very frame.
        world->Step(1.0f / 60.0f);
    }
};

// ---- settings menu

TEST_F(Presentation, SwitchesStartOnStoreEachPressAtOnceAndShowTheirState) {
    auto* sfx = On<SharedUI::SFXSettingBtn>("UI/Settings/Sfx");
    auto* vib = On<SharedUI::VibrationSettingBtn>("UI/Settings/Vibration");
    EXPECT_EQ(sfx->image->sprite.Get(), sfx->sfxOnSprite.Get());
    EXPECT_EQ(vib->image->sprite.Get(), vib->vibrateOnSprite.Get());
    EXPECT_FALSE(store().HasKey("sfx"));  // nothing written until pressed
    On<sw::Button>("UI/Settings/Sfx")->Click();
    // The default of -1 tells a missing key from a stored 0, so this proves that the press wrote
    // "off".
    EXPECT_EQ(store().GetInt("sfx", -1), 0);
    EXPECT_EQ(sfx->image->sprite.Get(), sfx->sfxOffSprite.Get());
    On<sw::Button>("UI/Settings/Sfx")->Click();
    EXPECT_EQ(store().GetInt("sfx", -1), 1);
    EXPECT_EQ(sfx->image->sprite.Get(), sfx->sfxOnSprite.Get());
    On<sw::Button>("UI/Settings/Vibration")->Click();
    EXPECT_EQ(store().GetInt("vibration", -1), 0);
    EXPECT_EQ(vib->image->sprite.Get(), vib->vibrateOffSprite.Get());
}

TEST_F(Presentation, TheSwitchesOutliveALevelChangeAndAnUntouchedOneStaysUnwritten) {
    // LoadNextLevel is static, so a LevelLoad component is put in the scene before the call.
    world->CreateObject("Loader")->AddComponent<LevelLoad>();
    On<sw::Button>("UI/Settings/Sfx")->Click();  // effects off; vibration never touched
    // A progress key, which the level change has to clear while it keeps the switch.
    store().SetInt("Player_Storage_Gift1", 3);
    LevelLoad::LoadNextLevel();
    EXPECT_FALSE(store().HasKey("Player_Storage_Gift1"));
    EXPECT_EQ(store().GetInt("sfx", -1), 0);
    // Carrying the switches over must not write a default for one the player never touched.
    EXPECT_FALSE(store().HasKey("vibration"));
}

TEST_F(Presentation, EffectsAndVibrationHonourTheirSwitchesButMusicPlaysOn) {
    auto clip = std::make_unique<sw::AudioClipAsset>();
    clip->SetClip(sw::AudioClip::FromSamples("beep", 1, std::vector<int16_t>(441, 1000)));
    HyperAudioManager* audio = HyperAudioManager::Instance();
    ASSERT_NE(audio, nullptr);
    // The counts expected with the switches on or off. Music has no field because its count is one
    // in both cases.
    struct Case {
        bool on;
        size_t effects, pulses;
    };
    for (Case c : {Case{true, 1, 1}, Case{false, 0, 0}}) {
        SharedUI::Settings::SetIsSFXOn(store(), c.on);
        SharedUI::Settings::SetIsVibrationOn(store(), c.on);
        // Plays and pulses add up over time, so both are reset before each case.
        mixer->ClearPlays();
        vibrator->pulses = 0;
        audio->PlayClip(clip.get(), HyperAudioEvent::ClipType::sfx, 1.0f);
        audio->PlayClip(clip.get(), HyperAudioEvent::ClipType::music, 1.0f);
        SharedUI::Vibration::Pulse(*world, 0.5f, 20);
        const auto& plays = mixer->Plays();
        // The kind of play separates the two sounds: effects are one-shots, while music plays on a
        // source.
        EXPECT_EQ(size_t(std::count_if(plays.begin(), plays.end(), [](auto& p) { return p.kind == sw::PlayKind::OneShot; })),
                  c.effects)
            << "switches " << c.on;
        EXPECT_EQ(std::count_if(plays.begin(), plays.end(), [](auto& p) { return p.kind == sw::PlayKind::Source; }), 1);
        EXPECT_EQ(size_t(vibrator->pulses), c.pulses);
    }
}

TEST_F(Presentation, PanelExpandsInAboutASecondTurnsBackMidwayAndCollapsesWhenSwitchedOff) {
    auto* panel = On<SharedUI::ExpandController>("UI/Settings");
    // At speed 1 the panel's progress, dt, runs from 0 to 1 in one second, which gives the frame
    // counts below their meaning.
    panel->speed = 1.0f;
    auto* view = On<sw::RectTransform>("UI/Settings");
    const glm::vec2 closed = view->sizeDelta(), open = On<sw::RectTransform>("UI/Settings/Content")->rect().size();
    // If the two sizes were equal, the size checks below would prove nothing.
    ASSERT_NE(closed, open);
    auto* sfx = On<sw::UiImage>("UI/Settings/Sfx");
    EXPECT_FALSE(sfx->enabled()) << "under the closed panel's cap the switch is not drawn";
    On<sw::Button>("UI/Settings")->Click();
    EXPECT_TRUE(sfx->enabled()) << "drawn as soon as the panel opens";
    EXPECT_TRUE(On<sw::Animator>("UI/Settings/GearCap/Gear")->IsInState("hit")) << "the press plays the gear's hit";
    Frames(30);
    const float half = view->sizeDelta().y;
    // Thirty frames are half a second, so the height should be midway, within 5% of the whole
    // travel.
    EXPECT_NEAR(half, (closed.y + open.y) / 2, (open.y - closed.y) * 0.05f);
    // Sixty-two frames in all, two more than a second, to allow for rounding. The progress has to
    // stop at exactly 1 and not run past it.
    Frames(32);
    EXPECT_EQ(view->sizeDelta(), open) << "fully open after about one second";
    EXPECT_FLOAT_EQ(panel->dt, 1.0f);
    // Pressed again half-way through closing, it opens again from where it was.
    On<sw::Button>("UI/Settings")->Click();
    Frames(30);
    const float mid = view->sizeDelta().y;
    On<sw::Button>("UI/Settings")->Click();
    // Three frames add only about 0.05 of progress. The height must be above the turning point yet
    // short of open, which rules out a jump to either end.
    Frames(3);
    EXPECT_GT(view->sizeDelta().y, mid);
    EXPECT_LT(view->sizeDelta().y, open.y);
    On<sw::Button>("UI/Settings")->Click();
    // Progress was about 0.55 at this press, and twenty frames take off a third, leaving about
    // 0.22. The panel is still closing, and the next sixty frames are more than enough to finish.
    Frames(20);
    EXPECT_TRUE(sfx->enabled()) << "still drawn while the panel closes";
    Frames(60);
    EXPECT_EQ(view->sizeDelta(), closed);
    EXPECT_FALSE(sfx->enabled()) << "hidden again once closed";
    On<sw::Button>("UI/Settings")->Click();
    Frames(10);
    // The panel is switched off while partly open, and no frame follows. Size, flag and progress
    // must be reset right here, or it would come back half open.
    view->gameObject().SetActive(false);
    EXPECT_EQ(view->sizeDelta(), closed);
    EXPECT_FALSE(panel->isExpanded);
    EXPECT_FLOAT_EQ(panel->dt, 0.0f);
    EXPECT_FALSE(sfx->enabled());
}

// ---- carried-items strip

TEST_F(Presentation, InventoryMakesATabPerKindInKindOrderAndKeepsOneAtZero) {
    auto* strip = On<Inventory>("UI/Inventory");
    // Looks the tab up with at, so a kind without a tab throws and fails the test.
    auto label = [&](ItemType t) { return strip->Tabs.at(t)->Amount_txt->text; };
    // The strip listens to a static event, so changes can be sent without a player in the scene.
    PlayerController::OnInventoryItemUpdate.Invoke(ItemType::Food, 1);
    ASSERT_EQ(strip->Tabs.size(), 1u);
    EXPECT_EQ(label(ItemType::Food), "1");
    PlayerController::OnInventoryItemUpdate.Invoke(ItemType::Gift1, 2);
    PlayerController::OnInventoryItemUpdate.Invoke(ItemType::Gift1, 0);
    EXPECT_EQ(label(ItemType::Gift1), "0");
    EXPECT_TRUE(strip->Tabs.at(ItemType::Gift1)->gameObject().activeInHierarchy()) << "a tab at zero stays";
    // Gift1 was reported after Food but sits before it, so a new tab is inserted by kind and not
    // appended.
    EXPECT_LT(strip->Tabs.at(ItemType::Gift1)->transform().GetSiblingIndex(),
              strip->Tabs.at(ItemType::Food)->transform().GetSiblingIndex());
    EXPECT_EQ(strip->Tabs.at(ItemType::Food)->Icon_img->sprite.Get(),
              strip->Tabs.at(ItemType::Food)->ItemData->GetIcon(ItemType::Food));
    // Switched off and on again within the level: the same tabs, told once per change.
    strip->gameObject().SetActive(false);
    // Switching back on must subscribe again and keep the tabs it has. Rebuilding them would
    // change the child count checked below.
    strip->gameObject().SetActive(true);
    PlayerController::OnInventoryItemUpdate.Invoke(ItemType::Food, 5);
    EXPECT_EQ(strip->Tabs.size(), 2u);
    EXPECT_EQ(label(ItemType::Food), "5");
    EXPECT_EQ(strip->transform().childCount(), 2u);
}

// ---- touch indicators

TEST_F(Presentation, IndicatorsFollowFingersByIndexAndAHidingOneIsNotTakenBack) {
    auto* m = On<TouchIndicatorManager>("UI/TouchIndicators");
    Fingers({{1, {270, 480}}});
    ASSERT_EQ(m->touchIndicators.size(), 1u) << "made and shown in the frame of the first touch";
    TouchIndicator* first = m->touchIndicators[0].Get();
    EXPECT_TRUE(first->gameObject().activeSelf());
    // Touches count pixels from the top left and anchors from the bottom left: 270 / 1080 = 0.25
    // across, and 1 - 480 / 1920 = 0.75 up.
    EXPECT_EQ(first->rectTransform->anchorMin(), glm::vec2(0.25f, 0.75f));
    Fingers({{1, {270, 480}}, {2, {810, 1440}}});
    ASSERT_EQ(m->touchIndicators.size(), 2u);
    TouchIndicator* second = m->touchIndicators[1].Get();
    // The first finger lifts: indicator 0 follows the remaining finger, number 1 hides.
    Fingers({{2, {810, 1440}}}, {1});
    // A lifted finger is still listed as ended in its last frame, so a second frame is needed
    // before the list holds just the remaining one.
    Fingers({{2, {810, 1440}}});
    // Indicators go by place in the touch list, not by finger id. Finger 2 is now first, so
    // indicator 0 jumps to it: 810 / 1080 = 0.75 and 1 - 1440 / 1920 = 0.25.
    EXPECT_EQ(first->rectTransform->anchorMin(), glm::vec2(0.75f, 0.25f));
    EXPECT_FALSE(second->IsUsable());
    // Lifted and touched again before the hide animation ends: a fresh one serves.
    Fingers({}, {2});
    Fingers({});
    // Both existing indicators are playing their hide animation and cannot be used, so this touch
    // needs a third.
    Fingers({{3, {540, 960}}});
    EXPECT_EQ(m->touchIndicators.size(), 3u);
    EXPECT_EQ(m->touchIndicators.back().Get(), second) << "still hiding, at the back";
    Frames(20);  // the hide animation ends and switches the hidden ones off
    EXPECT_FALSE(second->gameObject().activeSelf());
    // An indicator becomes usable again only once its hide animation has switched it off.
    EXPECT_TRUE(second->IsUsable());
}

// ---- resource splash

TEST_F(Presentation, SplashesFlyTheirArcWithinBoundsAndTheLastPutAwayIsReused) {
    auto* manager = On<SplashManager>("Splashes");
    // The scene's manager may already have children, so new splashes are counted and found from
    // this index on.
    const size_t before = manager->transform().childCount();
    manager->CreatSplash({0, 0, 0}, {10, 0, 0});
    manager->CreatSplash({0, 0, 0}, {10, 0, 0});
    ASSERT_EQ(manager->transform().childCount(), before + 2);
    sw::Transform* a = manager->transform().GetChild(before);
    sw::Transform* b = manager->transform().GetChild(before + 1);
    // The number in the name is the child count once the splash is added.
    EXPECT_EQ(a->gameObject().name(), "choice_" + std::to_string(before + 1));
    // Duration and arc height vary from splash to splash, so they are checked against their ranges
    // and not against fixed values.
    for (sw::Transform* t : {a, b}) {
        auto* s = t->gameObject().GetComponent<SplashSolo>();
        ASSERT_NE(s, nullptr);
        EXPECT_GE(s->time_duration, s->durationRange.x);
        EXPECT_LE(s->time_duration, s->durationRange.y);
        EXPECT_GE(s->point_mid.y, s->heightRange.x);
        EXPECT_LE(s->point_mid.y, s->heightRange.y);
        // The middle of a line from x = 0 to x = 10 is 5. The sideways shift is at right angles to
        // the line, so it shows in z alone and leaves x exact.
        EXPECT_NEAR(s->point_mid.x, 5.0f, 1e-4f);  // sideways only: across a line along x
        EXPECT_LE(std::abs(s->point_mid.z), s->crossAmount);
    }
    Frames(3);
    EXPECT_GT(a->position().y, 0.0f) << "it rises along its arc";
    // Forty-three frames are about 0.7 s, by which time both splashes have to be down and switched
    // off.
    Frames(40);
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_FALSE(b->gameObject().activeSelf());
    EXPECT_NEAR(a->position().x, 10.0f, 1.0f) << "it landed at the end point";
    // Read before the next splash, which takes this entry off the back of the stack.
    SplashSolo* last = manager->splash_stack.back().Get();
    manager->CreatSplash({0, 0, 0}, {0, 0, 0});  // equal ends: lifted straight up
    EXPECT_EQ(manager->transform().childCount(), before + 2);
    EXPECT_TRUE(last->gameObject().activeSelf());
    // Equal ends give no direction to shift across. Dividing by that zero length would give values
    // that are not numbers, and these comparisons would fail.
    EXPECT_EQ(last->point_mid.x, 0.0f);
    EXPECT_EQ(last->point_mid.z, 0.0f);
}

// ---- particles and small effects

TEST_F(Presentation, ParticleEffectsReturnWhenTheyFinishAndOnlyThen) {
    // The template itself is asked to play, and each Play hands out an instance of it.
    const auto* tmpl = content->Template("templates/effects/puff.json")->GetComponent<ParticlePool>();
    ASSERT_NE(tmpl, nullptr);
    ParticlePool* a = tmpl->Play({1, 2, 3}, 2.0f, true);
    EXPECT_EQ(a->transform().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(a->transform().localScale(), glm::vec3(2.0f));
    EXPECT_TRUE(a->Particle->isPlaying());
    ParticlePool* held = tmpl->Play({0, 0, 0}, 1.0f, false);  // plays until finished by hand
    EXPECT_NE(held, a);
    Frames(62);  // past its duration of 1 s
    EXPECT_FALSE(a->Particle->isPlaying());
    // Unlike an item, a finished effect goes back to its pool while still active, so being active
    // does not mean it is in use.
    EXPECT_TRUE(a->gameObject().activeSelf()) << "its last particles fade out";
    std::vector<ParticlePool*> next;
    // Several are taken because unused instances may be ahead of the returned one in the queue.
    for (int i = 0; i < 4; ++i) next.push_back(tmpl->Play({0, 0, 0}, 1.0f, false));
    EXPECT_NE(std::find(next.begin(), next.end(), a), next.end()) << "a finished effect is handed out again";
    EXPECT_EQ(std::find(next.begin(), next.end(), held), next.end()) << "an unfinished one is not";
}

TEST_F(Presentation, PanelSwellsWithClosenessAndKeepsItsScaleOutside) {
    sw::GameObject* panel = world->CreateObject("Panel");
    sw::GameObject* point = world->CreateObject("Point");
    sw::GameObject* player = world->CreateObject("Player");
    auto* scaler = panel->AddComponent<PanelScaler>();
    scaler->ScalePoint = &point->transform();
    scaler->MaxRadious = 4.0f;
    scaler->SizeIncreaseAmount = 0.5f;
    scaler->SizeCurve = sw::AnimationCurve::Linear(0, 0, 1, 1);
    Frames(1);
    scaler->Target = &player->transform();
    struct Case {
        float x, scale;
    };
    // The scale is 1 + 0.5 * (1 - distance / 4): at 2 it is 1.25 and at 1 it is 1.375. The order
    // matters, since the last case lies outside the radius and must keep the 1.375 of the case
    // before it.
    for (Case c : {Case{0, 1.5f}, Case{2, 1.25f}, Case{4, 1.0f}, Case{1, 1.375f}, Case{9, 1.375f}}) {
        player->transform().SetPosition({c.x, 0, 0});
        Frames(1);
        EXPECT_NEAR(panel->transform().localScale().x, c.scale, 1e-5f) << "player at " << c.x;
    }
}

TEST_F(Presentation, MaterialScrollsOneTextureWidthPerSecond) {
    auto mat = std::make_unique<sw::MaterialAsset>();
    world->CreateObject("Belt")->AddComponent<MaterialOffset>()->objectMat = mat.get();
    Frames(1);
    const float x0 = mat->textureOffset.x;
    Frames(1);
    // The offset runs downward, so the earlier value minus the later one is positive.
    EXPECT_NEAR(x0 - mat->textureOffset.x, 1.0f / 60.0f, 1e-5f);
    Frames(59);
    // The offset wraps, so the difference may come out near 0 or near one whole width. Adding 1
    // keeps it positive for fmod, and the check below accepts a result near either end: 0.9999
    // counts as 0.0001 off.
    const float turn = std::fmod(x0 - mat->textureOffset.x + 1.0f, 1.0f);
    EXPECT_LT(std::min(turn, 1.0f - turn), 1e-3f) << "a whole width in a second";
    // Without wrapping, the offset would keep falling and lose precision over a long run.
    EXPECT_GT(mat->textureOffset.x, -1.0f);
}

TEST_F(Presentation, GroundMatLightsForThePlayerAloneAndGoesDarkWhenItLeaves) {
    sw::GameObject* mat = world->CreateObject("Mat");
    auto* trigger = mat->AddComponent<sw::BoxCollider>();
    trigger->isTrigger = true;
    trigger->size = {4, 1, 4};
    auto* outline = mat->AddComponent<sw::Outline>();
    // Starts dark, so any light seen later was switched on by the mat.
    outline->SetEnabled(false);
    mat->AddComponent<GroundMat>();
    // A carrier's tagged collider on a child, as the player and a bot have them.
    auto makeCarrier = [&](const char* name, bool isPlayer) {
        // The object is built in steps so that the controller has its size and speed tables before
        // FinishBuild brings it to life.
        sw::GameObject* root = world->BeginBuildObject(name, nullptr, false);
        root->AddComponent<sw::Body>();
        // The controller is the only difference between the two carriers. The collider's tag is
        // the same, so the mat has to look beyond it to know the player.
        if (isPlayer) {
            auto* p = root->AddComponent<PlayerController>();
            p->MaxSizes = {1};
            p->PlayerSpeeds = {1};
        }
        sw::GameObject* mover = world->BeginBuildObject("Mover", &root->transform(), false);
        mover->SetTag("Carrier");
        mover->AddComponent<sw::SphereCollider>()->radius = 0.5f;
        world->FinishBuild(*root);
        // Parked far outside the mat, which reaches from -2 to 2 in x.
        root->transform().SetPosition({20, 0, 0});
        return root;
    };
    sw::GameObject* bot = makeCarrier("Bot", false);
    sw::GameObject* player = makeCarrier("Player", true);
    Frames(2);
    bot->transform().SetPosition({0, 0, 0});
    // A few frames let physics notice the move and report the contact to the mat.
    Frames(3);
    EXPECT_FALSE(outline->enabled()) << "a bot leaves it dark";
    // The bot stays on the mat, so the player has to light it even though another carrier is
    // already inside.
    player->transform().SetPosition({1, 0, 0});
    Frames(3);
    EXPECT_TRUE(outline->enabled());
    bot->transform().SetPosition({20, 0, 0});
    Frames(3);
    // The mat must react to the player leaving, not to any carrier leaving, or it would go dark
    // under the player here.
    EXPECT_TRUE(outline->enabled()) << "the bot leaving changes nothing";
    player->transform().SetPosition({-20, 0, 0});
    Frames(3);
    EXPECT_FALSE(outline->enabled());
}

}  // namespace
