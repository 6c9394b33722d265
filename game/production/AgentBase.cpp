#include "game/production/AgentBase.h"

SW_DEFINE_TYPE(AgentBase)

sw::Ref<AgentBase> AgentBase::Instance;
