/*
 * Feeds one hungry worker per run. StartTask picks a target at once or subscribes to the shared
 * hungry signal, whose handler picks one later. UpdateTask then waits for arrival, hands over the
 * food and finishes.
 */
#include "game/bots/AITask_GiveFood.h"

#include "engine/nav/NavAgent.h"
#include "game/bots/Bot.h"
#include "game/production/Agent.h"

SW_DEFINE_TYPE(AITask_GiveFood)

void AITask_GiveFood::InitiateTask(Bot* host) {
    Host = host;
    NavAgent = host->Agent();
}

void AITask_GiveFood::StartTask() {
    if (::Agent::HasHungryAgent())
        PickTarget();
    else
        ::Agent::OnTargetHungry += sw::Bind(this, &AITask_GiveFood::HungryCall);
}

void AITask_GiveFood::HungryCall() {
    // Still subscribed here, so a signal that finds no hungry worker leaves the task waiting for
    // the next one.
    if (!::Agent::HasHungryAgent()) return;
    ::Agent::OnTargetHungry.Remove(sw::Bind(this, &AITask_GiveFood::HungryCall));
    PickTarget();
}

void AITask_GiveFood::PickTarget() {
    ::Agent* target = ::Agent::GetHungryAgent();
    TargetAgent = target;
    sw::NavAgent* nav = NavAgent.Get();
    if (!nav) throw sw::GameError(Label() + " has no navigation agent to steer");
    // Ten units towards -z from the worker: one at z = 25 is approached at z = 15.
    if (target) nav->SetDestination(target->transform().position() - 10.0f * Vec3(0.0f, 0.0f, 1.0f));
    nav->SetStopped(false);
}

void AITask_GiveFood::UpdateTask() {
    // A worker that is gone (its level ended, its spot was cleared) has nobody to feed:
    // the run ends and the bot goes on with its next task.
    if (!TargetAgent) {
        // An id on a dead reference means a chosen worker vanished; without an id none has been
        // chosen yet, and the task goes on waiting.
        if (TargetAgent.Id()) {
            TargetAgent.Reset();
            FinishTask();
        }
        return;
    }
    sw::NavAgent* nav = NavAgent.Get();
    if (!(nav->remainingDistance() < nav->stoppingDistance)) return;
    nav->SetStopped(true);
    ::Agent* target = TargetAgent.Get();
    // Cleared before finishing, because FinishTask can start the next run inside the call, and a
    // later reset would wipe the target that run picked.
    TargetAgent.Reset();
    target->ForceFood(Host.Get());
    FinishTask();
}

void AITask_GiveFood::OnDestroy() { ::Agent::OnTargetHungry.Remove(sw::Bind(this, &AITask_GiveFood::HungryCall)); }
