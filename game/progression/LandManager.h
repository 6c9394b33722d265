#pragma once
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"

// Shows one land layout per level; levels beyond the last keep the last.
class LandManager : public sw::Behaviour {
    SW_TYPE(LandManager)
public:
    std::vector<sw::Ref<sw::GameObject>> Lands;
    void Start() override;
    static void Describe(sw::Schema<LandManager>& s);
};
