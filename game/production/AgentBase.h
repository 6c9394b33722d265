#pragma once
// The spot new workers and bots set out from.
#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "game/spending/BuildArea.h"

class AgentBase : public sw::Behaviour {
    SW_TYPE(AgentBase)
public:
    static sw::Ref<AgentBase> Instance;
    sw::Ref<BuildArea> StartingArea;  // the build area of the first spot; read by no operation

    void Awake() override { Instance = this; }
    static void ResetStatics() { Instance.Reset(); }
    static void Describe(sw::Schema<AgentBase>& s) { s.Field("StartingArea", &AgentBase::StartingArea); }
};
