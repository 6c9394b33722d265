/*
 * Start creates the worker, then either sends it walking with OnAgentReach as the arrival callback
 * or, without a base, calls OnAgentReach itself. Arrival parents the worker to this spot and sets
 * it to work. From then on its strokes come back through Pump and its tiredness through OnTired.
 */
#include "game/production/WorkSpot.h"

#include "engine/anim/Animation.h"
#include "engine/nav/NavAgent.h"
#include "game/production/AgentBase.h"

SW_DEFINE_TYPE(WorkSpot)

void WorkSpot::Start() {
    Agent* prefab = Agent_pref.Get();
    if (!prefab) throw sw::GameError(Label() + " has no worker template");
    sw::Transform* stand = AgentStandPos ? AgentStandPos.Get() : &transform();
    AgentBase* base = AgentBase::Instance.Get();
    Agent* agent = nullptr;
    if (base) {
        agent = prefab->Create(&base->transform(), Vec3(0.0f), Quat(1, 0, 0, 0));
        if (sw::NavAgent* nav = agent->NavAgent.Get()) nav->Warp(base->transform().position());
        agent->Goto(stand->position(), sw::Bind(this, &WorkSpot::OnAgentReach));
    } else {
        // No base to walk from: the worker starts at its place.
        agent = prefab->Create(&transform(), stand->localPosition(), Quat(1, 0, 0, 0));
    }
    CurrentAgent = agent;
    agent->OnHammer += sw::Bind(this, &WorkSpot::Pump);
    agent->OnTired = sw::Bind(this, &WorkSpot::OnTired);
    // Runs last because OnAgentReach reads CurrentAgent and does nothing while it is unset.
    if (!base) OnAgentReach();
}

void WorkSpot::OnAgentReach() {
    Agent* agent = CurrentAgent.Get();
    if (!agent) return;
    agent->transform().SetParent(&transform(), true);
    agent->SetWorkMode();
}

void WorkSpot::Pump() {
    ++Strokes;
    if (sw::Animation* a = ButtonAnim.Get()) a->Play();
}
