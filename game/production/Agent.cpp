/*
 * Runs a worker's energy: it drains during work, puts the worker in the shared hungry queue once
 * below the bar's maximum, and halts work at zero. Food comes from a carrier touching the trigger
 * or through ForceFood; both run DepleteItems, which sends items one at a time, and each arrival
 * calls GetEnergy. Update also watches a walk begun by Goto and calls back on arrival. The queue
 * and its signal are static, so all workers share them.
 */
#include "game/production/Agent.h"

#include "engine/core/StaticState.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "game/core/LevelLoad.h"

SW_DEFINE_TYPE(Agent)

std::unique_ptr<Agent::Queue> Agent::HungryAgents;
sw::Callback<> Agent::OnTargetHungry;
SW_STATIC_STATE(Agent, &Agent::ResetStatics, [] {
    return "HungryAgents " + (Agent::HungryAgents ? std::to_string(Agent::HungryAgents->size()) : std::string("none")) +
           ", OnTargetHungry " + std::to_string(Agent::OnTargetHungry.Count());
});

namespace {
// Drops the queue on a scene change, so no worker of the old scene waits in it.
void DropHungryQueue() { Agent::HungryAgents.reset(); }
}  // namespace

void Agent::ResetStatics() {
    HungryAgents.reset();
    OnTargetHungry.Clear();
}

Agent* Agent::Create(sw::Transform* Parent, Vec3 Position, Quat Rotation) const {
    Agent* a = Get<Agent>(Parent, Position, Rotation, true);
    a->Feedable = true;
    return a;
}

void Agent::ObjectInitiated() {
    Anim = gameObject().GetComponentInChildren<sw::Animator>(true);
    FetchWait = sw::WaitForSeconds{FetchRate};
    NavAgent = gameObject().GetComponent<sw::NavAgent>();
    // Navigation stays off except during a walk: Goto turns it on and Update turns it off on
    // arrival.
    if (sw::NavAgent* nav = NavAgent.Get()) nav->SetEnabled(false);
    if (!HungryAgents) {
        HungryAgents = std::make_unique<Queue>();
        LevelLoad::OnSceneChange += sw::Delegate<>(&DropHungryQueue);
    }
}

void Agent::SetAnimBool(const char* name, bool value) {
    if (sw::Animator* a = Anim.Get()) a->SetBool(name, value);
}

void Agent::Goto(Vec3 Targetpos, const sw::Delegate<>& ReachCallBack) {
    SetAnimBool("IsRunning", true);
    sw::NavAgent* nav = NavAgent.Get();
    if (!nav) throw sw::GameError(Label() + " has no navigation agent to walk with");
    nav->SetEnabled(true);
    nav->SetDestination(Targetpos);
    // The callback doubles as the mark of a walk in progress. Update checks for arrival only while
    // it is set, so pass one that is not empty.
    CallBack = ReachCallBack;
}

void Agent::SetWorkMode() {
    if (sw::Animator* a = Anim.Get()) a->SetTrigger("Work");
    IsWorking = true;
    CurrentEnergy = MaxEnergy;
}

void Agent::HammerDown() { OnHammer.Invoke(); }

void Agent::SetOffset(float Amount) {
    if (sw::Animator* a = Anim.Get()) a->SetFloat("HammerOffset", Amount);
}

void Agent::Update() {
    if (IsWorking) {
        CurrentEnergy = std::max(CurrentEnergy - EnergyUseRate * world().clock().deltaTime, 0.0f);
        ProgressBar* bar = EnergyBar.Get();
        if (!bar) throw sw::GameError(Label() + " has no energy bar");
        bar->SetCurrentEnergy(CurrentEnergy);
        const sw::Ref<Agent> self(this);
        // The mark outlasts the queue entry: GetHungryAgent removes the entry but leaves the mark,
        // so a worker waiting for its delivery is not queued twice. The search covers the reverse,
        // a worker fed up to the bar's maximum while its entry is still queued.
        if (CurrentEnergy < bar->BarMaxEnergy && !isInQueue_ && !(HungryAgents && HungryAgents->contains(self))) {
            isInQueue_ = true;
            if (!HungryAgents) HungryAgents = std::make_unique<Queue>();
            HungryAgents->push_back(self);
            OnTargetHungry.Invoke();
        }
        if (CurrentEnergy <= 0.0f) {
            SetAnimBool("Tired", true);
            OnTired.Invoke(true);
            if (sw::GameObject* icon = TiredIcon.Get()) icon->SetActive(true);
            // Ends the drain, so the tired signal goes out once per collapse, until GetEnergy or
            // SetWorkMode starts work again.
            IsWorking = false;
        }
    }
    if (CallBack) {
        sw::NavAgent* nav = NavAgent.Get();
        if (nav && nav->remainingDistance() <= nav->stoppingDistance) {
            nav->SetStopped(true);
            nav->SetEnabled(false);
            transform().SetForward(Vec3(0.0f, 0.0f, -1.0f));
            SetAnimBool("IsRunning", false);
            // Copied and cleared before the call, because the callback may itself call Goto;
            // clearing afterwards would wipe the new walk's callback.
            const sw::Delegate<> arrive = CallBack;
            CallBack = {};
            arrive();
        }
    }
}

void Agent::OnTriggerEnter(sw::Collider& other) {
    if (!Feedable || !other.gameObject().CompareTag("Carrier")) return;
    Carrier* carrier = other.gameObject().GetComponentInParent<Carrier>();
    if (!carrier) return;
    carrier->TouchCallback += sw::Bind(this, &Agent::StartDepletion);
    CurrentCarrier = carrier;
}

void Agent::OnTriggerExit(sw::Collider& other) {
    if (!other.gameObject().CompareTag("Carrier")) return;
    Carrier* carrier = other.gameObject().GetComponentInParent<Carrier>();
    if (!carrier) return;
    carrier->TouchCallback.Remove(sw::Bind(this, &Agent::StartDepletion));
    // A different carrier that entered later stays the current one.
    if (CurrentCarrier == carrier) CurrentCarrier.Reset();
    StopEating();
}

// Cuts a feeding short. Items already sent fly on and still feed the worker; the others return to
// the carrier, or are switched off if it is gone or inactive. With 5 taken and 2 sent, items 2, 3
// and 4 go back.
void Agent::StopEating() {
    if (!CurrentDeplition) return;
    if (FoodBatch* batch = pendingFood_) {
        pendingFood_ = nullptr;
        Carrier* back = batch->from.Get();
        for (int32_t i = batch->sent; i < batch->count; ++i) {
            Item* item = batch->at(i).Get();
            if (!item) continue;
            if (back && back->isActiveAndEnabled())
                back->GetItem(item);
            else
                item->gameObject().SetActive(false);
        }
        batch->count = batch->sent;
    }
    StopRoutine(CurrentDeplition);
    CurrentDeplition.Reset();
}

void Agent::StartDepletion(bool IsMoving) {
    if (IsMoving) {
        StopEating();
        return;
    }
    Carrier* carrier = CurrentCarrier.Get();
    ProgressBar* bar = EnergyBar.Get();
    if (!carrier || !bar || CurrentEnergy >= bar->BarMaxEnergy) return;
    // Counts the whole items that fit in the missing energy. With a maximum of 100 and 20 per
    // item, energy 35 asks for 3 (65 / 20 = 3.25), while energy 90 gives 0 and is raised to 1, the
    // surplus being cut off in GetEnergy.
    int32_t needed = static_cast<int32_t>(std::floor((MaxEnergy - CurrentEnergy) / ItemEnergy));
    if (needed == 0) needed = 1;
    const int32_t have = carrier->ItemCount(FoodType);
    const int32_t count = std::min(needed, have);
    if (count < 1) return;
    CurrentDeplition = StartRoutine(DepleteItems(carrier, count, nullptr));
}

void Agent::ForceFood(Carrier* TargetBot) {
    if (!Feedable) return;
    const int32_t count = TargetBot ? TargetBot->ItemCount(FoodType) : 0;
    // This routine is not kept in CurrentDeplition, so StopEating cannot interrupt it. The finish
    // method runs after the last item's wait.
    StartRoutine(DepleteItems(TargetBot, count, &Agent::LeaveQueueMark));
}

Agent* Agent::GetHungryAgent() {
    // Callers check HasHungryAgent first, as an empty queue throws.
    if (!HasHungryAgent()) throw sw::GameError("the hungry queue is empty");
    Agent* a = HungryAgents->front().Get();
    HungryAgents->pop_front();
    return a;
}

Agent::FoodBatch::~FoodBatch() {
    // pendingFood_ points into the routine's own frame, so it must be cleared when that frame is
    // destroyed. The comparison leaves a newer batch's pointer alone.
    if (Agent* a = owner.Get(); a && a->pendingFood_ == this) a->pendingFood_ = nullptr;
}

sw::Routine Agent::DepleteItems(sw::Ref<Carrier> TargetCarrier, int32_t Count, Finish OnFinish) {
    FoodBatch batch;
    batch.owner = this;
    batch.from = TargetCarrier;
    // Everything leaves the carrier at once, one item after another.
    if (Carrier* c = TargetCarrier.Get()) {
        // The overflow takes what exceeds eight items: 11 items need 3 places there.
        if (Count > 8) batch.overflow.resize(static_cast<size_t>(Count - 8));
        for (int32_t i = 0; i < Count; ++i) batch.at(i) = c->GiveItem(FoodType);
        batch.count = Count;
    }
    // Only the routine just started for a standing carrier is remembered (and stoppable).
    if (!OnFinish) pendingFood_ = &batch;
    for (; batch.sent < batch.count;) {
        Item* item = batch.at(batch.sent).Get();
        // Raised before the item leaves and before the wait, so a StopEating during the wait does
        // not take back an item in flight.
        ++batch.sent;
        if (item) item->GoTo(&transform(), Vec3(0.0f), sw::Bind(this, &Agent::GetEnergy));
        co_await FetchWait;
    }
    if (pendingFood_ == &batch) pendingFood_ = nullptr;
    if (OnFinish) (this->*OnFinish)();
}

void Agent::GetEnergy(Item* item) {
    // Capped at the maximum: 95 plus 20 with a maximum of 100 gives 100.
    CurrentEnergy = std::min(CurrentEnergy + ItemEnergy, MaxEnergy);
    ProgressBar* bar = EnergyBar.Get();
    isInQueue_ = bar && CurrentEnergy < bar->BarMaxEnergy;
    // Only a worker that was not working withdraws the tired signal; a bite taken during work
    // leaves it alone.
    if (!IsWorking) {
        OnTired.Invoke(false);
        if (sw::GameObject* icon = TiredIcon.Get()) icon->SetActive(false);
    }
    IsWorking = true;
    SetAnimBool("Tired", false);
    item->gameObject().SetActive(false);
    OnFed.Invoke();
}
