/*
 * Defines the shared reference to the interface root, with its reset and its state text.
 */
#include "game/presentation/UIManager.h"

#include "engine/core/StaticState.h"

SW_DEFINE_TYPE(UIManager)

sw::Ref<UIManager> UIManager::Instance;
SW_STATIC_STATE(UIManager, &UIManager::ResetStatics, [] { return std::string(UIManager::Instance ? "Instance set" : "Instance none"); });
