/*
 * Supplies a worker for the source and turns its state into power for the target factory. Unlock
 * places the worker at the stand point and hires it at once, while JustUnlocked sends it walking
 * from the agent base, and power and hiring wait for OnAgentReach. After that, OnTired takes the
 * unit away and gives it back, and each hammer stroke runs Pump.
 */
#include "game/production/PowerSource.h"

#include "engine/core/StaticState.h"

#include "engine/anim/Animator.h"
#include "engine/nav/NavAgent.h"
#include "game/production/AgentBase.h"
#include "game/production/Factory_gift1.h"
#include "game/production/PowerPump.h"

SW_DEFINE_TYPE(PowerSource)

int32_t PowerSource::PowerSourceIndex = 0;
// The hammer-phase counter runs on across levels on purpose, so it is not described.
SW_STATIC_STATE(PowerSource, &PowerSource::ResetStatics, [] { return std::string(); });

void PowerSource::Describe(sw::Schema<PowerSource>& s) {
    s.Field("Target", &PowerSource::Target)
        .Field("AgentStandPos", &PowerSource::AgentStandPos)
        .Field("Agent_pref", &PowerSource::Agent_pref)
        .Field("ButtonAnim", &PowerSource::ButtonAnim)
        .Field("OffsetPerIndex", &PowerSource::OffsetPerIndex)
        .Field("Pumps", &PowerSource::Pumps);
}

Quat PowerSource::AgentRotation() const {
    // Half a turn about the up axis makes the worker face against the source's own direction.
    return glm::angleAxis(glm::radians(180.0f), Vec3(0.0f, 1.0f, 0.0f)) * transform().rotation();
}

Factory_gift1& PowerSource::NeedTarget() const {
    Factory_gift1* f = Target.Get();
    if (!f) throw sw::GameError(Label() + " has no factory Target to power");
    return *f;
}

Agent& PowerSource::NeedTemplate() const {
    Agent* a = Agent_pref.Get();
    if (!a) throw sw::GameError(Label() + " has no worker template (Agent_pref)");
    return *a;
}

void PowerSource::Hire(Agent& agent) {
    agent.SetWorkMode();
    agent.OnHammer += sw::Bind(this, &PowerSource::Pump);
    agent.OnTired = sw::Bind(this, &PowerSource::OnTired);
}

void PowerSource::Unlock(bool Active) {
    gameObject().SetActive(Active);
    if (!Active) return;
    NeedTarget().HookPower(true);
    // A local position, since the worker is created as a child of this source; JustUnlocked needs
    // the world position for the walk.
    const Vec3 stand = AgentStandPos ? AgentStandPos->localPosition() : Vec3(0.0f);
    Agent* agent = NeedTemplate().Create(&transform(), stand, AgentRotation());
    CurrentAgent = agent;
    Hire(*agent);
    // At the default step of 0.1, index 3 gives 0.7 here and 0.3 in JustUnlocked.
    agent->SetOffset(1.0f - OffsetPerIndex * static_cast<float>(PowerSourceIndex));
    PowerSourceIndex += 1;
}

void PowerSource::JustUnlocked() {
    gameObject().SetActive(true);
    AgentBase* base = AgentBase::Instance.Get();
    if (!base) throw sw::GameError(Label() + ": there is no agent base for its worker to set out from");
    Agent* agent = NeedTemplate().Create(&base->transform(), Vec3(0.0f), AgentRotation());
    if (sw::NavAgent* nav = agent->NavAgent.Get()) nav->Warp(base->transform().position());
    CurrentAgent = agent;
    const Vec3 stand = AgentStandPos ? AgentStandPos->position() : transform().position();
    agent->Goto(stand, sw::Bind(this, &PowerSource::OnAgentReach));
    agent->SetOffset(OffsetPerIndex * static_cast<float>(PowerSourceIndex));
    PowerSourceIndex += 1;
}

void PowerSource::OnAgentReach() {
    Agent* agent = CurrentAgent.Get();
    // A worker that is gone adds no power.
    if (!agent) return;
    NeedTarget().HookPower(true);
    Hire(*agent);
}

// Tired means minus one unit, recovered means plus one, so the calls must alternate to keep the
// factory's count right.
void PowerSource::OnTired(bool Tired) { NeedTarget().HookPower(!Tired); }

void PowerSource::Pump() {
    if (sw::Animator* a = ButtonAnim.Get()) a->Play("hit", 0, 0.0f);
    // With every effect still playing, the stroke moves just the button.
    if (Pumps.empty()) return;
    sw::Ref<PowerPump> pump = Pumps.front();
    // The effect leaves the list while it plays and AddPump puts it at the back: A, B, C becomes
    // B, C and then B, C, A.
    Pumps.erase(Pumps.begin());
    if (PowerPump* p = pump.Get()) p->Active(sw::Bind(this, &PowerSource::AddPump));
}

void PowerSource::AddPump(PowerPump* pump) { Pumps.push_back(pump); }
