#pragma once
// Swells a panel as the player comes near: inside the zone its scale grows along an
// authored curve of closeness; outside the zone it keeps the scale it last had.
#include "engine/anim/AnimationCurve.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

class PanelScaler : public sw::Behaviour {
    SW_TYPE(PanelScaler)
public:
    sw::Ref<sw::Transform> ScalePoint;
    float MaxRadious = 5.0f;
    float SizeIncreaseAmount = 0.3f;
    sw::AnimationCurve SizeCurve;
    sw::Ref<sw::Transform> Target;

    void Start() override;
    void Update() override;
    static void Describe(sw::Schema<PanelScaler>& s);
};
