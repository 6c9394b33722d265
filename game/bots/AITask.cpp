/*
 * Holds only the type definition of the abstract task base.
 */
#include "game/bots/AITask.h"

SW_DEFINE_TYPE(AITask)
