#pragma once
// Shuttles the bot between the greenhouse's entrance and exit, where it picks up the
// food it walks over, until it is full.
#include "game/bots/AITask.h"

namespace sw {
class NavAgent;
}
class GreenHouse;

class AITask_GatherFood : public AITask {
    SW_TYPE(AITask_GatherFood)
public:
    sw::Ref<Bot> Host;
    sw::Ref<GreenHouse> greenHouse;
    sw::Ref<sw::NavAgent> Agent;
    bool HasEntered = false;

    void InitiateTask(Bot* host) override;
    void StartTask() override;
    void UpdateTask() override;
    void FinishTask() override;

    static void Describe(sw::Schema<AITask_GatherFood>& s) { s.Base<AITask>(); }
};
