#include "game/progression/Sleigh.h"

#include "engine/core/StaticState.h"

#include <algorithm>
#include <string>

#include "engine/anim/AnimAssets.h"
#include "engine/anim/Animator.h"
#include "game/core/LevelLoad.h"
#include "game/camera/CameraController.h"
#include "game/camera/CameraFocusManager.h"
#include "game/items/PlayerController.h"
#include "game/core/HyperAudioEvent.h"
#include "game/progression/LevelProgress_Circle.h"
#include "game/spending/UpgradeArea.h"

SW_DEFINE_TYPE(Sleigh)

sw::Ref<Sleigh> Sleigh::Instance;
SW_STATIC_STATE(Sleigh, &Sleigh::ResetStatics, [] { return std::string(Sleigh::Instance ? "Instance set" : "Instance none"); });

void Sleigh::Describe(sw::Schema<Sleigh>& s) {
    s.Field("LevelsResource", &Sleigh::LevelsResource)
        .PerLevel(LevelLoad::kGameLevels)
        .Field("TargetArea", &Sleigh::TargetArea)
        .Field("SantaPoint", &Sleigh::SantaPoint)
        .Field("Depart_sfx", &Sleigh::Depart_sfx)
        .Op("Departed", &Sleigh::Departed)
        .Op("reset", &Sleigh::reset)
        .Op("ResetScene", &Sleigh::ResetScene);
}

void Sleigh::ActivateArea() {
    UpgradeArea* area = TargetArea.Get();
    if (!area) throw sw::GameError(Label() + " has no loading area (TargetArea)");
    // An area that is already on is left alone, so a repeated call does not initialise it twice.
    if (area->gameObject().activeSelf()) return;
    const int32_t level = LevelLoad::CurrentLevel;
    // Checked before the area is switched on, so a level without a cost entry leaves it hidden.
    if (level < 0 || static_cast<size_t>(level) >= LevelsResource.size())
        throw sw::GameError(Label() + ": LevelsResource has no entry for level " + std::to_string(level) +
                            " (it has " + std::to_string(LevelsResource.size()) + ")");
    area->gameObject().SetActive(true);
    area->Initialize(LevelsResource[static_cast<size_t>(level)].Items, level, false);
}

// The progress ring shows this level and the next as players count them, from 1, and
// fills with the share of the sleigh's cost paid as the items land.
void Sleigh::Start() {
    if (LevelProgress_Circle* ring = LevelProgress_Circle::instance.Get()) ring->RefreshAll(LevelLoad::CurrentLevel + 1);
    shownShare_ = -1.0f;
}

void Sleigh::Update() {
    const float share = PaidShare();
    if (share == shownShare_) return;
    if (LevelProgress_Circle* ring = LevelProgress_Circle::instance.Get()) ring->Fill_Change(share);
    shownShare_ = share;
}

float Sleigh::PaidShare() const {
    const UpgradeArea* area = TargetArea.Get();
    const int32_t level = LevelLoad::CurrentLevel;
    if (!area || !area->gameObject().activeSelf() || level < 0 || static_cast<size_t>(level) >= LevelsResource.size())
        return 0.0f;
    int32_t total = 0;
    for (const RequiredItem& r : LevelsResource[static_cast<size_t>(level)].Items) total += std::max(r.Count, 0);
    if (total == 0) return 1.0f;
    int32_t left = 0;
    for (const auto& [type, count] : *area->RequiredItems_dict) left += std::max(count, 0);
    return std::clamp(1.0f - static_cast<float>(left) / static_cast<float>(total), 0.0f, 1.0f);
}

void Sleigh::Upgrade(bool active) {
    if (!active) return;
    PlayerController* player = PlayerController::Instance.Get();
    if (!player) throw sw::GameError(Label() + ": there is no player to board the sleigh");
    player->Plug(false);
    // A camera focus still running would hand the input back halfway to the seat.
    if (CameraFocusManager* focus = CameraFocusManager::Instance.Get()) focus->DropFocus();
    // The callback holds a reference rather than a bare pointer, so it does nothing if the sleigh
    // is gone when the player sits down.
    player->GetIn(SantaPoint ? SantaPoint.Get() : &transform(), [self = sw::Ref<Sleigh>(this)] {
        if (Sleigh* s = self.Get()) s->Go();
    });
}

namespace {
// Whether the animator's controller has a departure state. The character, seated by now,
// rides under the seat with its own animator, which has none and keeps playing.
bool Departs(const sw::Animator& a) {
    const sw::AnimatorControllerAsset* asset = a.Controller.Get();
    const sw::AnimatorController* c = asset ? asset->Controller().get() : nullptr;
    // Only the first layer is searched, the same layer 0 that Go plays on. An animator without a
    // controller or layers counts as having no departure.
    return c && !c->layers.empty() && c->layers.front().StateIndex("Go") >= 0;
}
}  // namespace

void Sleigh::Go() {
    if (HyperAudioEvent* e = Depart_sfx.Get()) e->PlayClip();
    // The camera rides along behind the seat, so the departure is seen to its end.
    if (CameraController* rig = CameraController::Instance.Get()) rig->SetTarget(SantaPoint ? SantaPoint.Get() : &transform(), false);
    std::vector<sw::Animator*> animators;
    gameObject().GetComponentsInChildren<sw::Animator>(animators);
    for (sw::Animator* a : animators)
        if (Departs(*a)) a->Play("Go", 0, 0.0f);
}

void Sleigh::Departed() { OnDeparted.Invoke(); }

void Sleigh::reset() {
    // Fires before the delay, so the statue's animation has 0.75 s to be seen before the next
    // level loads.
    OnGo.Invoke();
    Invoke("ResetScene", 0.75f);
}

void Sleigh::ResetScene() { LevelLoad::LoadNextLevel(); }
