#include "game/presentation/UIManager.h"

SW_DEFINE_TYPE(UIManager)

sw::Ref<UIManager> UIManager::Instance;
