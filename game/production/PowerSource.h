#pragma once
// A power source beside the powered gift factory: bought through its build area, it holds
// one worker who hammers its button. While the worker works the source gives the factory
// one unit of power; while the worker is tired the unit is withdrawn. Every stroke plays
// the button's "hit" state and launches the longest-idle of the source's pump effects.
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Callback.h"
#include "game/production/Agent.h"
#include "game/spending/ISpendable.h"

class Factory_gift1;
class PowerPump;

class PowerSource : public sw::Behaviour, public ISpendable {
    SW_TYPE(PowerSource)
public:
    sw::Ref<Factory_gift1> Target;
    sw::Ref<sw::Transform> AgentStandPos;
    sw::Ref<Agent> Agent_pref;
    sw::Ref<sw::Animator> ButtonAnim;
    // Orders the agents' hammer phases across every source of the process; a level change
    // does not reset it.
    static int32_t PowerSourceIndex;
    float OffsetPerIndex = 0.1f;
    sw::Ref<Agent> CurrentAgent;
    std::vector<sw::Ref<PowerPump>> Pumps;  // the idle effects, the next to use first

    void Unlock(bool Active) override;
    void JustUnlocked() override;
    void Upgrade(bool /*active*/) override {}

    void Pump();
    void OnTired(bool Tired);
    void OnAgentReach();
    void AddPump(PowerPump* pump);

    static void ResetStatics() { PowerSourceIndex = 0; }
    static void Describe(sw::Schema<PowerSource>& s);

private:
    Quat AgentRotation() const;
    Factory_gift1& NeedTarget() const;
    Agent& NeedTemplate() const;
    // Puts the placed agent to work for this source.
    void Hire(Agent& agent);
};
