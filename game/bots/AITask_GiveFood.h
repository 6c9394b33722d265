#pragma once
// Waits for a hungry worker, walks to the point in front of it and has it take all the
// bot's food.
#include "game/bots/AITask.h"

namespace sw {
class NavAgent;
}
class Agent;

class AITask_GiveFood : public AITask {
    SW_TYPE(AITask_GiveFood)
public:
    sw::Ref<sw::NavAgent> NavAgent;
    sw::Ref<::Agent> TargetAgent;
    sw::Ref<Bot> Host;

    void InitiateTask(Bot* host) override;
    void StartTask() override;
    void UpdateTask() override;
    void HungryCall();
    void PickTarget();

    // The hungry signal outlives the level; a task that goes with its bot leaves it.
    void OnDestroy() override;

    static void Describe(sw::Schema<AITask_GiveFood>& s) { s.Base<AITask>(); }
};
