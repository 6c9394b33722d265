/*
 * Registers the game's types with the engine and ties two callbacks into a run: one before a
 * frame, one when the run report is built. Both share a single RunLog. The frame callback watches
 * for a new player object to detect a completed level, then steps the autoplayer if there is one;
 * the report callback turns that log into JSON and adds a snapshot of the live world, such as
 * unbuilt areas, the player and the joystick. Types have to be registered before content that
 * names them is loaded, and the frame callback has to run during play for completions to be
 * recorded.
 */
#include "game/GameSetup.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/RunHooks.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "engine/store/StoreSystem.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/autoplay/GuidanceMarker.h"
#include "game/core/GameEvent.h"
#include "game/items/ItemTypeData.h"
#include "game/core/LevelLoad.h"
#include "game/core/Pool.h"
#include "game/camera/Billboard.h"
#include "game/camera/CameraController.h"
#include "game/camera/CameraFocusManager.h"
#include "game/input/InputManager.h"
#include "game/input/JoyPad.h"
#include "game/items/ItemSpawner.h"
#include "game/items/PlayerController.h"
#include "game/input/TouchIndicator.h"
#include "game/input/TouchIndicatorManager.h"
#include "game/items/StartResource.h"
#include "game/presentation/ExpandController.h"
#include "game/presentation/HyperAudioManager.h"
#include "game/presentation/ItemIcons.h"
#include "game/presentation/LabelSpacer.h"
#include "game/presentation/LevelBanner.h"
#include "game/presentation/PlayMusic.h"
#include "game/presentation/ShelfEffects.h"
#include "game/presentation/SpendEffects.h"
#include "game/presentation/WorkerEffects.h"
#include "game/production/Agent.h"
#include "game/production/AgentBase.h"
#include "game/production/FoodPlant.h"
#include "game/production/PowerPump.h"
#include "game/production/ProgressBar.h"
#include "game/production/FactoryContainer.h"
#include "game/production/Factory_gift1.h"
#include "game/production/PowerSource.h"
#include "game/progression/ResearchStation.h"
#include "game/progression/Sleigh.h"
#include "game/progression/GroundManager.h"
#include "game/progression/LandManager.h"
#include "game/progression/LevelProgress_Circle.h"
#include "game/progression/Statuemanager.h"
#include "game/progression/UpgradeAction.h"
#include "game/spending/BuildArea.h"
#include "game/spending/BuildingTag.h"
#include "game/spending/Factory.h"
#include "game/spending/ResourcePanel.h"
#include "game/spending/Resource_Tab.h"
#include "game/spending/UpgradeArea.h"
#include "game/production/GreenHouse.h"
#include "game/production/Factory_gift2.h"
#include "game/bots/Bot.h"
#include "game/bots/AITask_GatherFood.h"
#include "game/bots/AITask_GiveFood.h"
#include "game/presentation/ButtonPack.h"
#include "game/presentation/GroundMat.h"
#include "game/presentation/Inventory.h"
#include "game/presentation/MaterialOffset.h"
#include "game/presentation/PanelFader.h"
#include "game/presentation/PanelScaler.h"
#include "game/presentation/PowerLabel.h"
#include "game/presentation/ParticleActivator.h"
#include "game/presentation/ParticlePool.h"
#include "game/presentation/SplashManager.h"
#include "game/presentation/SplashSolo.h"
#include "game/presentation/UIManager.h"
#include "game/presentation/SFXSettingBtn.h"
#include "game/presentation/VibrationSettingBtn.h"

// Content files refer to types by name, so this has to run before a scene or asset using one of
// them is loaded. A new game type that content names needs its own entry here.
void RegisterGameTypes() {
    auto& r = sw::TypeRegistry::Instance();
    r.Ensure<LevelLoad>();
    r.Ensure<Pool>();
    r.Ensure<PooledBehaviour>();
    r.Ensure<ItemTypeData>();
    r.Ensure<GameEvent>();
    r.Ensure<Item>();
    r.Ensure<Carrier>();
    r.Ensure<PlayerController>();
    r.Ensure<ItemSpawner>();
    r.Ensure<StartResource>();
    r.Ensure<InputManager>();
    r.Ensure<JoyPad>();
    r.Ensure<CameraController>();
    r.Ensure<Billboard>();
    r.Ensure<HyperAudioEvent>();
    r.Ensure<HyperAudioManager>();
    r.Ensure<PlayMusic>();
    r.Ensure<Agent>();
    r.Ensure<ProgressBar>();
    r.Ensure<AgentBase>();
    r.Ensure<FoodPlant>();
    r.Ensure<FactoryContainer>();
    r.Ensure<SpendArea>();
    r.Ensure<BuildArea>();
    r.Ensure<UpgradeArea>();
    r.Ensure<ResourcePanel>();
    r.Ensure<Resource_Tab>();
    r.Ensure<Factory>();
    r.Ensure<BuildingTag>();
    r.Ensure<GuidanceMarker>();
    r.Ensure<GreenHouse>();
    r.Ensure<Factory_gift2>();
    r.Ensure<AITask>();
    r.Ensure<Bot>();
    r.Ensure<AITask_GatherFood>();
    r.Ensure<AITask_GiveFood>();
    r.Ensure<CameraFocusManager>();
    r.Ensure<PowerPump>();
    r.Ensure<PowerSource>();
    r.Ensure<Factory_gift1>();
    r.Ensure<UpgradeAction>();
    r.Ensure<UpgradeAction_Player>();
    r.Ensure<UpgradeAction_SpawnBot>();
    r.Ensure<UpgradeAction_Unlock>();
    r.Ensure<UpgradeAction_Upgrade>();
    r.Ensure<ResearchStation>();
    r.Ensure<Sleigh>();
    r.Ensure<Statuemanager>();
    r.Ensure<LandManager>();
    r.Ensure<GroundManager>();
    r.Ensure<LevelProgress_Circle>();
    r.Ensure<SharedUI::SettingSwitch>();
    r.Ensure<SharedUI::SFXSettingBtn>();
    r.Ensure<SharedUI::VibrationSettingBtn>();
    r.Ensure<SharedUI::ExpandController>();
    r.Ensure<Inventory>();
    r.Ensure<TouchIndicator>();
    r.Ensure<TouchIndicatorManager>();
    r.Ensure<ParticlePool>();
    r.Ensure<ParticleActivator>();
    r.Ensure<PanelScaler>();
    r.Ensure<PanelFader>();
    r.Ensure<PowerLabel>();
    r.Ensure<MaterialOffset>();
    r.Ensure<GroundMat>();
    r.Ensure<ButtonPack>();
    r.Ensure<UIManager>();
    r.Ensure<SplashManager>();
    r.Ensure<SplashSolo>();
    r.Ensure<LevelBanner>();
    r.Ensure<SpendEffects>();
    r.Ensure<LabelSpacer>();
    r.Ensure<WorkerEffects>();
    r.Ensure<ShelfEffects>();
    RegisterItemIcons();
    // Every level is played; the player starts at its level 0 and research raises it.
    r.SetLevelsReached(LevelLoad::kGameLevels, LevelLoad::kLastLevel + 1);
    // The second argument is a count, not a highest index: 1 covers level 0 alone, just as
    // kLastLevel + 1 above covers 0 through kLastLevel.
    r.SetLevelsReached(PlayerController::kPlayerLevels, 1);
}

// Every class with static state registers its reset next to its statics.
void ResetGameStatics() { sw::StaticState::ResetAll(); }

namespace {
// What one run of the game did, for the report: the levels it completed and when.
struct RunLog {
    // Added once the next player appears, so the level still being played when the run ends has no
    // entry.
    struct Completion {
        int32_t level;
        double gameSeconds;
        double idleSeconds;  // autoplay's seconds with nothing to do, since the run began
    };
    // In order of completion. A level number can repeat, because the last level is replayed.
    std::vector<Completion> completed;
    // Null when the run is not autoplayed; the report tests this to decide whether to write idle
    // times.
    std::unique_ptr<AutoPlayer> autoplay;

    // Records a completion first and steps the autoplayer afterwards, so the idle time stored with
    // a level leaves out the current frame. Frames without a live player record nothing, and the
    // change is noticed when the next player exists.
    void Frame(sw::World& w) {
        // Only a level change loads the game scene again, so a new player means the level
        // it replaces was completed (after level 7 the number stays 7: it is replayed).
        const sw::Ref<PlayerController>& now = PlayerController::Instance;
        if (now.Get() && now != player_) {
            // playerLevel_ still holds the level of the replaced player here, while CurrentLevel
            // may already have moved on. For example, going from level 3 to 4 stores 3, and only
            // then does playerLevel_ become 4. The first player of the run replaces nobody, so it
            // stores no entry.
            if (hadPlayer_) completed.push_back({playerLevel_, w.clock().time, autoplay ? autoplay->IdleSeconds() : 0.0});
            player_ = now;
            hadPlayer_ = true;
            playerLevel_ = LevelLoad::CurrentLevel;
        }
        if (autoplay) autoplay->Step(w);
    }

private:
    // Kept only to compare with the current instance; it is never followed, as the old player may
    // be gone with its scene.
    sw::Ref<PlayerController> player_;
    // A separate flag, so telling the first player from a later one does not depend on player_
    // still resolving.
    bool hadPlayer_ = false;
    int32_t playerLevel_ = 0;
};

// Lists only the item types still owed: counts of 3 and 0 give one entry, with 3. Starting from an
// explicit object makes a fully paid area report {} instead of null.
nlohmann::json Remaining(const SpendArea& area) {
    nlohmann::json left = nlohmann::json::object();
    for (const auto& [type, count] : *area.RequiredItems_dict)
        if (count > 0) left[ItemTypeName(type)] = count;
    return left;
}
}  // namespace

void ConfigureGame(sw::RunHooks& hooks) {
    // Both callbacks hold this pointer, so the log lives as long as either of them. RunLog owns a
    // unique_ptr and could not be copied into each closure.
    auto run = std::make_shared<RunLog>();
    if (hooks.autoplay()) run->autoplay = std::make_unique<AutoPlayer>(AutoPlayer::PaceNamed(hooks.autoplayPace()));
    hooks.beforeFrame = [run](sw::World& w) { run->Frame(w); };
    hooks.reportExtras = [run](sw::World& w, nlohmann::json& j) {
        j["level"] = LevelLoad::CurrentLevel;
        // The research level is kept in the store across levels; 0 until research is paid.
        if (auto* stores = w.Service<sw::StoreSystem>()) j["research_level"] = stores->store().GetInt("UpgradeLevel", 0);
        // An explicit array, so a run without completions reports [] and not null.
        nlohmann::json done = nlohmann::json::array();
        for (const RunLog::Completion& c : run->completed) {
            nlohmann::json e = {{"level", c.level}, {"game_seconds", c.gameSeconds}};
            // The figure is cumulative since the run began. Entries of 12 and 30 mean 18 idle
            // seconds during the second of those levels.
            if (run->autoplay) e["autoplay_idle_seconds"] = c.idleSeconds;
            done.push_back(e);
        }
        j["levels_completed"] = done;
        // The total up to the report, including the unfinished level: 20 here after a last entry
        // of 12 leaves 8 seconds for the level still open.
        if (run->autoplay) j["autoplay_idle_seconds"] = run->autoplay->IdleSeconds();
        nlohmann::json open = nlohmann::json::array();
        std::vector<SpendArea*> areas;
        w.FindObjectsOfType(areas);
        for (SpendArea* a : areas)
            if (!a->HasBuilt())
                open.push_back({{"area", a->gameObject().transform().Path()}, {"remaining", Remaining(*a)}});
        j["open_areas"] = open;
        // What the progress ring shows: the game level, its target fill and its two labels.
        if (LevelProgress_Circle* ring = LevelProgress_Circle::instance.Get()) {
            nlohmann::json progress = {{"level", LevelLoad::CurrentLevel}, {"fill", ring->perc_virtual}};
            // The first push_back turns the missing value into an array. If neither text exists,
            // the labels key is left out, and if just one does, the array has a single element.
            if (sw::Text* t = ring->num1_text.Get()) progress["labels"].push_back(t->text);
            if (sw::Text* t = ring->num2_text.Get()) progress["labels"].push_back(t->text);
            j["progress"] = progress;
        }
        // Without a live player the whole key is omitted, so a reader of the report must treat it
        // as optional; the same holds for the progress and joystick keys.
        if (PlayerController* p = PlayerController::Instance.Get()) {
            const Vec3 pos = p->transform().position();
            nlohmann::json carried;
            // Zero counts are written too, unlike in Remaining, so each type in kItemTypes has a
            // key.
            for (ItemType t : kItemTypes) carried[ItemTypeName(t)] = p->ItemCount(t);
            j["player"] = {{"position", {pos.x, pos.y, pos.z}}, {"carried", carried}};
        }
        // Where the joystick is drawn, in screen pixels from the bottom left, so that a
        // check from outside can compare the knob with the finger.
        if (InputManager* im = InputManager::Instance.Get(); im && im->Pad && im->Pad->Handle) {
            const Vec3 pad = im->Pad->transform().position(), knob = im->Pad->Handle->transform().position();
            // The offset between pad and knob can be set against the range: a pad at (200, 150)
            // and a knob at (230, 190) are 50 pixels apart.
            j["joystick"] = {{"touched", im->Touched}, {"pad", {pad.x, pad.y}}, {"knob", {knob.x, knob.y}},
                             {"range", im->Pad->HandleRange}};
        }
    };
}
