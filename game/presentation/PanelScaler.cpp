/*
 * Each frame turns the player's distance from the scale point into a uniform local scale.
 */
#include "game/presentation/PanelScaler.h"

#include "engine/anim/AnimationCurve.h"
#include "game/items/PlayerController.h"

SW_DEFINE_TYPE(PanelScaler)

void PanelScaler::Describe(sw::Schema<PanelScaler>& s) {
    s.Field("ScalePoint", &PanelScaler::ScalePoint)
        .Field("MaxRadious", &PanelScaler::MaxRadious)
        .Field("SizeIncreaseAmount", &PanelScaler::SizeIncreaseAmount)
        .Field("SizeCurve", &PanelScaler::SizeCurve);
}

void PanelScaler::Start() {
    if (PlayerController* p = PlayerController::Instance.Get()) Target = &p->transform();
}

void PanelScaler::Update() {
    const sw::Transform* target = Target.Get();
    const sw::Transform* point = ScalePoint.Get();
    // Written as a negated test so that a NaN radius is turned away too; a zero radius would break
    // the division below.
    if (!target || !point || !(MaxRadious > 0.0f)) return;
    const float d = glm::distance(target->position(), point->position());
    if (d > MaxRadious) return;
    // With the default fields, a player 2.5 away evaluates the curve at 0.5; a curve value of 0.5
    // there gives a scale of 1.15.
    transform().SetLocalScale(Vec3(1.0f + SizeCurve.Evaluate(1.0f - d / MaxRadious) * SizeIncreaseAmount));
}
