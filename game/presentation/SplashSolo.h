#pragma once
// One splash in flight: a quadratic curve from start to end through a random control
// point, a random flight time, and a scale along an authored curve of the flight.
#include "engine/anim/AnimationCurve.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "game/core/GameTypes.h"

class SplashManager;

class SplashSolo : public sw::Behaviour {
    SW_TYPE(SplashSolo)
public:
    sw::Ref<SplashManager> splashManager;
    glm::vec2 durationRange{0.2f, 0.4f};
    float time_duration = 0.0f;
    float time_start = 0.0f;
    glm::vec2 heightRange{0.0f, 1.0f};
    float crossAmount = 2.0f;
    Vec3 point_start{0.0f};
    Vec3 point_end{0.0f};
    Vec3 point_mid{0.0f};
    sw::AnimationCurve scaleCurve;

    void SetData(SplashManager* manager, Vec3 start, Vec3 end);
    void Update() override { Move(); }
    static void Describe(sw::Schema<SplashSolo>& s);

private:
    void Move();
    void Move_Done();
    Vec3 ControlPoint(SplashManager& manager) const;
};
