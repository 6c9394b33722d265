/*
 * Defines the shared reference to the current agent base and registers its reset with a short
 * state description.
 */
#include "game/production/AgentBase.h"

#include "engine/core/StaticState.h"

SW_DEFINE_TYPE(AgentBase)

sw::Ref<AgentBase> AgentBase::Instance;
SW_STATIC_STATE(AgentBase, &AgentBase::ResetStatics,
                [] { return std::string(AgentBase::Instance ? "Instance set" : "Instance none"); });
