/*
 * Walks the bot back and forth through the greenhouse until its OnFill signal ends the run.
 * StartTask subscribes and heads for the entrance, UpdateTask swaps the destination on each
 * arrival, and FinishTask unsubscribes before telling the bot. InitiateTask must have run first,
 * since the others use the references it stores.
 */
#include "game/bots/AITask_GatherFood.h"

#include "engine/nav/NavAgent.h"
#include "game/bots/Bot.h"
#include "game/production/GreenHouse.h"
#include "game/spending/BuildingTag.h"

SW_DEFINE_TYPE(AITask_GatherFood)

void AITask_GatherFood::InitiateTask(Bot* host) {
    Host = host;
    greenHouse = dynamic_cast<GreenHouse*>(BuildingTag::GetFactory(BuildingType::GreenHouse));
    Agent = host->Agent();
}

void AITask_GatherFood::StartTask() {
    Bot* host = Host.Get();
    // A bot that is already full finishes at once, without subscribing or walking.
    if (!host->HasStoreSpace()) {
        FinishTask();
        return;
    }
    GreenHouse* gh = greenHouse.Get();
    if (!gh) throw sw::GameError(Label() + ": the registered greenhouse building is not a greenhouse");
    host->OnFill += sw::Bind(static_cast<AITask*>(this), &AITask::FinishTask);
    HasEntered = false;
    sw::NavAgent* nav = Agent.Get();
    nav->SetDestination(gh->EntrancePoint());
    nav->SetStopped(false);
}

void AITask_GatherFood::UpdateTask() {
    sw::NavAgent* nav = Agent.Get();
    GreenHouse* gh = greenHouse.Get();
    if (!nav || !gh || nav->remainingDistance() > nav->stoppingDistance) return;
    const bool wasEntered = HasEntered;
    // False means heading for the entrance: arriving there sets it and sends the bot to the exit,
    // and arriving at the exit clears it again.
    HasEntered = !HasEntered;
    nav->SetDestination(wasEntered ? gh->EntrancePoint() : gh->ExitPoint());
}

void AITask_GatherFood::FinishTask() {
    if (Bot* host = Host.Get()) host->OnFill.Remove(sw::Bind(static_cast<AITask*>(this), &AITask::FinishTask));
    AITask::FinishTask();
}
