/*
 * Makes gift products on a timer and halts when the output grid is full. Update compares the time
 * since PreSpawnTime with an interval read from the curve at PowerAmount, spawns a product and
 * hands it to a drop routine, which waits for DropedTrigger. A spawn that fills the grid calls
 * StopWhenFull, which subscribes FreedUp to restart the machine. Unlock sets the state for a
 * locked or open factory, and JustUnlocked adds the building animation on top of it.
 */
#include "game/production/Factory_gift1.h"

#include "game/production/ProductDrop.h"

#include <string>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "game/progression/ResearchStation.h"
#include "game/progression/Sleigh.h"

SW_DEFINE_TYPE(Factory_gift1)

void Factory_gift1::Describe(sw::Schema<Factory_gift1>& s) {
    s.Base<Factory>()
        .Field("BaseSpawnRate", &Factory_gift1::BaseSpawnRate)
        .Field("SpawnRateDecreasePerPower", &Factory_gift1::SpawnRateDecreasePerPower)
        .Field("AnimBaseSpeed", &Factory_gift1::AnimBaseSpeed)
        .Field("AnimSpeedPerPower", &Factory_gift1::AnimSpeedPerPower)
        .Field("SpawnRateCurve", &Factory_gift1::SpawnRateCurve)
        .Field("Spawner", &Factory_gift1::Spawner)
        .Field("researchStation", &Factory_gift1::researchStation)
        .Field("ConnectedSources", &Factory_gift1::ConnectedSources)
        .Field("Anim", &Factory_gift1::Anim)
        .Field("WarningIcon", &Factory_gift1::WarningIcon)
        .Field("Graphics", &Factory_gift1::Graphics)
        .Field("DestructFactory", &Factory_gift1::DestructFactory)
        .Field("MaxStorageIndexes", &Factory_gift1::MaxStorageIndexes)
        .Field("DropTransform", &Factory_gift1::DropTransform)
        .Op("Droped", &Factory_gift1::Droped)
        .Op("ActivateFactory", &Factory_gift1::ActivateFactory)
        .Op("StopDrop", &Factory_gift1::StopDrop);
}

namespace {
// Turns a level missing from an authored table into an error naming the factory and the table:
// three entries serve levels 0 to 2, and level 3 throws.
template <class T>
const T& AtLevel(const std::vector<T>& table, int32_t level, const std::string& who, const char* what) {
    if (level < 0 || static_cast<size_t>(level) >= table.size())
        throw sw::GameError(who + ": " + what + " has no entry for level " + std::to_string(level) + " (it has " +
                            std::to_string(table.size()) + ")");
    return table[static_cast<size_t>(level)];
}

void SetShown(const sw::Ref<sw::GameObject>& go, bool shown) {
    if (sw::GameObject* g = go.Get()) g->SetActive(shown);
}
}  // namespace

void Factory_gift1::SetMachineSpeed(float speed) {
    if (sw::Animator* a = Anim.Get()) a->SetSpeed(speed);
}

void Factory_gift1::Awake() {
    Factory::Awake();
    MoveSiteBeside();
}

// The placeholder shows while the factory is locked, when the factory's own object is
// switched off: authored below it, it is moved beside it, where it stays in view. Done
// before the first lock too, which may come before the factory's creation.
void Factory_gift1::MoveSiteBeside() {
    if (sw::Animator* d = DestructFactory.Get()) {
        sw::Transform& site = d->transform();
        // The walk up the parents finds the placeholder at any depth below the factory. Once moved
        // it no longer matches, so repeated calls change nothing.
        for (const sw::Transform* t = site.parent(); t; t = t->parent())
            if (t == &transform()) {
                site.SetParent(transform().parent(), true);
                break;
            }
    }
}

void Factory_gift1::Unlock(bool Active) {
    MoveSiteBeside();
    gameObject().SetActive(Active);
    SetShown(Graphics, Active);
    if (sw::Animator* d = DestructFactory.Get()) d->gameObject().SetActive(!Active);
    if (!Active) return;
    // The interval starts at the unlock; time spent locked does not count towards the first
    // product.
    PreSpawnTime = world().clock().time;
    if (sw::Animator* a = gameObject().GetComponentInChildren<sw::Animator>(true)) Anim = a;
    DropPlace = gameObject().GetComponent<sw::Animation>();
    SetMachineSpeed(AnimSpeed());
    // A release left over from an earlier drop would let the next product fly before its animation
    // event.
    DropedTrigger = false;
    ItemSpawner* spawner = Spawner.Get();
    // Update calls StopWhenFull only after making a product, so a grid that is already full has to
    // be handled here.
    if (spawner && !spawner->HasSpace()) StopWhenFull();
    if (ResearchStation* station = researchStation.Get()) station->ActivateStation(false);
    if (Sleigh* sleigh = Sleigh::Instance.Get()) sleigh->ActivateArea();
}

void Factory_gift1::JustUnlocked() {
    if (ResearchStation* station = researchStation.Get()) station->ActivateStation(true);
    Unlock(true);
    // Unlock has just shown the graphics and hidden the placeholder. Both are turned round for the
    // building animation, and ActivateFactory swaps them back after 2.1 seconds. The factory
    // object itself stays active meanwhile.
    SetShown(Graphics, false);
    if (sw::Animator* d = DestructFactory.Get()) {
        d->gameObject().SetActive(true);
        d->Play("Scene", 0, 0.0f);
    }
    Invoke("ActivateFactory", 2.1f);
    OnActive.Invoke();
}

void Factory_gift1::ActivateFactory() {
    SetShown(Graphics, true);
    if (sw::Animator* d = DestructFactory.Get()) d->gameObject().SetActive(false);
}

// Opens the build area of this level alone and leaves those of other levels as they are, so a
// caller that skips a level leaves that level's area unopened.
void Factory_gift1::SetLevel(int32_t Level) {
    ItemSpawner* spawner = Spawner.Get();
    if (!spawner) throw sw::GameError(Label() + " has no output grid (Spawner)");
    spawner->SetMaxIndex(AtLevel(MaxStorageIndexes, Level, Label(), "MaxStorageIndexes"));
    BuildArea* source = AtLevel(ConnectedSources, Level, Label(), "ConnectedSources").Get();
    if (!source) throw sw::GameError(Label() + ": ConnectedSources[" + std::to_string(Level) + "] names no build area");
    source->gameObject().SetActive(true);
}

void Factory_gift1::HookPower(bool Hook) {
    // With the default speeds, two units of power give 1.0 + 0.5 * 2 = 2.0. The spawn interval is
    // not stored, so the next Update already uses the new power.
    PowerAmount += Hook ? 1 : -1;
    SetMachineSpeed(AnimSpeed());
}

void Factory_gift1::StopWorking(bool stop) {
    // The speed is worked out afresh on restart, so power gained or lost during the stop is
    // included.
    SetMachineSpeed(stop ? 0.0f : AnimSpeed());
    SetShown(WarningIcon, stop);
}

void Factory_gift1::StopWhenFull() {
    StopWorking(true);
    if (ItemSpawner* spawner = Spawner.Get()) spawner->OnFreeingUp += sw::Bind(this, &Factory_gift1::FreedUp);
}

void Factory_gift1::FreedUp() {
    // Unsubscribing makes this a one-time wake-up; the next full grid subscribes again.
    if (ItemSpawner* spawner = Spawner.Get()) spawner->OnFreeingUp.Remove(sw::Bind(this, &Factory_gift1::FreedUp));
    StopWorking(false);
}

void Factory_gift1::Update() {
    const double now = world().clock().time;
    const double elapsed = now - PreSpawnTime;
    ItemSpawner* spawner = Spawner.Get();
    // PreSpawnTime stands still while the grid is full. With an interval of 4 seconds and a 10
    // second stop, the first Update after a cell is freed makes a product at once.
    if (!(elapsed > SpawnRate()) || !spawner || !spawner->HasSpace()) return;
    // This sets the time to now, so any overshoot is dropped and a long frame yields one product,
    // not several.
    PreSpawnTime += elapsed;
    Item* product = spawner->Spawn();
    CurrentDrop = StartRoutine(DropBox(product));
    if (!spawner->HasSpace()) StopWhenFull();
}

sw::Routine Factory_gift1::DropBox(sw::Ref<Item> targetItem) {
    // The flag is passed by reference, so Droped releases the product already waiting in the
    // routine.
    return DropProduct(targetItem, DropTransform ? DropTransform.Get() : &transform(), DropPlace, Spawner, DropedTrigger);
}

void Factory_gift1::StopDrop() {
    if (CurrentDrop) StopRoutine(CurrentDrop);
    CurrentDrop.Reset();
}
