/*
 * Runs the task list as a chain of callbacks. CarrierStart binds the tasks and waits for a working
 * greenhouse, StartTask subscribes to the current task and starts it, and its finish signal
 * advances the index and starts the next. Update steps whichever task is current, while item
 * pickups raise OnFill, which a task may use to end itself.
 */
#include "game/bots/Bot.h"

#include "engine/nav/NavAgent.h"
#include "game/spending/BuildingTag.h"
#include "game/spending/Factory.h"

SW_DEFINE_TYPE(Bot)

Bot* Bot::Create(Vec3 Position) const {
    Bot* bot = Get<Bot>(true);
    if (sw::NavAgent* nav = bot->gameObject().GetComponent<sw::NavAgent>())
        nav->Warp(Position);
    else
        bot->transform().SetPosition(Position);
    return bot;
}

void Bot::CarrierStart() {
    Carrier::CarrierStart();
    agent_ = gameObject().GetComponent<sw::NavAgent>();
    if (!agent_) throw sw::GameError(Label() + " has no navigation agent");
    if (Tasks.empty()) throw sw::GameError(Label() + " has no tasks");
    for (auto& t : Tasks) {
        AITask* task = t.Get();
        if (!task) throw sw::GameError(Label() + ": a task of its list is missing");
        task->InitiateTask(this);
    }
    Factory* greenHouse = BuildingTag::GetFactory(BuildingType::GreenHouse);
    if (!greenHouse) throw sw::GameError(Label() + ": the greenhouse has no factory part");
    CurrentTaskIndexs = 0;
    if (greenHouse->IsWorking())
        StartTask();
    else
        greenHouse->OnActive += sw::Bind(this, &Bot::GreenHouseWorking);
}

void Bot::GreenHouseWorking() {
    if (Factory* greenHouse = BuildingTag::GetFactory(BuildingType::GreenHouse))
        greenHouse->OnActive.Remove(sw::Bind(this, &Bot::GreenHouseWorking));
    StartTask();
}

void Bot::StartTask() {
    CurrentTask = Tasks[static_cast<size_t>(CurrentTaskIndexs)];
    AITask* task = CurrentTask.Get();
    if (!task) throw sw::GameError(Label() + ": task " + std::to_string(CurrentTaskIndexs) + " is missing");
    // Subscribed before the start, since a task may finish inside its own StartTask and that
    // signal would otherwise be missed.
    task->OnTaskFinish += sw::Bind(this, &Bot::Taskfinsihed);
    task->StartTask();
}

void Bot::Taskfinsihed() {
    // Removed before the next start, or a list of one task would be subscribed to twice.
    if (AITask* task = CurrentTask.Get()) task->OnTaskFinish.Remove(sw::Bind(this, &Bot::Taskfinsihed));
    // Wraps at the end: with two tasks the index goes 0, 1, 0.
    CurrentTaskIndexs = (CurrentTaskIndexs + 1) % static_cast<int32_t>(Tasks.size());
    StartTask();
}

void Bot::Update() {
    if (AITask* task = CurrentTask.Get()) task->UpdateTask();
}

void Bot::GetItem(Item* item) {
    Carrier::GetItem(item);
    // Counted after the base call, so during it GetStorePos still gives the free slot: heights 0,
    // 1.5 and 3 for the three items.
    ++CurrentItemIndex;
    // The third item raises this, and the current task may end and the next begin before the call
    // returns.
    if (!HasStoreSpace()) OnFill.Invoke();
}

Item* Bot::GiveItem(ItemType Type) {
    --CurrentItemIndex;
    return Carrier::GiveItem(Type);
}
