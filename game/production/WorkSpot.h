#pragma once
// A place where one worker stands and hammers its block: at the first frame it sends a
// worker out from the agent base, and puts it to work when it arrives. Every stroke
// plays the block's hit animation and is counted.
#include "engine/anim/Animation.h"
#include "game/production/Agent.h"

class WorkSpot : public sw::Behaviour {
    SW_TYPE(WorkSpot)
public:
    sw::Ref<Agent> Agent_pref;
    sw::Ref<sw::Transform> AgentStandPos;
    sw::Ref<sw::Animation> ButtonAnim;
    sw::Ref<Agent> CurrentAgent;
    int32_t Strokes = 0;
    bool Tired = false;

    void Start() override;
    void Pump();
    void OnTired(bool tired) { Tired = tired; }
    void OnAgentReach();

    static void Describe(sw::Schema<WorkSpot>& s) {
        s.Field("Agent_pref", &WorkSpot::Agent_pref)
            .Field("AgentStandPos", &WorkSpot::AgentStandPos)
            .Field("ButtonAnim", &WorkSpot::ButtonAnim);
    }
};
