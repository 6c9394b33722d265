#pragma once
// One step of a bot's cyclic work: bound to its bot once, started, stepped every frame
// by the bot while current, and finished by raising OnTaskFinish.
#include "engine/core/Behaviour.h"
#include "engine/core/Callback.h"
#include "engine/core/TypeRegistry.h"

class Bot;

class AITask : public sw::Behaviour {
    SW_TYPE(AITask)
public:
    sw::Callback<> OnTaskFinish;

    virtual void InitiateTask(Bot* Host) = 0;
    virtual void StartTask() = 0;
    virtual void UpdateTask() = 0;
    virtual void FinishTask() { OnTaskFinish.Invoke(); }

    static void Describe(sw::Schema<AITask>&) {}
};
