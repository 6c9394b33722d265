#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Transform.h"

// Turns toward the camera: once at its first frame, and every frame when UpdateRot.
class Billboard : public sw::Behaviour {
    SW_TYPE(Billboard)
public:
    bool UpdateRot = false;
    sw::Ref<sw::Transform> CamTransform;
    void Start() override;
    void Update() override;
    static void Describe(sw::Schema<Billboard>& s);
};
