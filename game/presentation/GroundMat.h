#pragma once
// A floor mat that lights its outline while the player stands on it (bots and other
// carriers leave it dark).
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace sw {
class Outline;
}

class GroundMat : public sw::Behaviour {
    SW_TYPE(GroundMat)
public:
    sw::Ref<sw::Outline> outline;

    void Start() override;
    void OnTriggerEnter(sw::Collider& other) override;
    void OnTriggerExit(sw::Collider& other) override;
    static void Describe(sw::Schema<GroundMat>&) {}

private:
    static bool IsPlayer(sw::Collider& other);
};
