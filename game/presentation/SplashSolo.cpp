/*
 * Flies one splash along its curve and hands it back to the manager at the end. SetData must come
 * first: it fixes the path and timing and activates the object, after which Move places it each
 * frame from the elapsed time.
 */
#include "game/presentation/SplashSolo.h"

#include <cstdio>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/presentation/SplashManager.h"

SW_DEFINE_TYPE(SplashSolo)

void SplashSolo::Describe(sw::Schema<SplashSolo>& s) {
    s.Field("durationRange", &SplashSolo::durationRange)
        .Field("heightRange", &SplashSolo::heightRange)
        .Field("crossAmount", &SplashSolo::crossAmount)
        .Field("scaleCurve", &SplashSolo::scaleCurve);
}

// The height drawn is the control point's own y, not an offset from the ends. From (0,0,0) to
// (4,0,0) the side vector is (0,0,1), so a height of 0.5 and a shift of 1 give (2, 0.5, 1).
Vec3 SplashSolo::ControlPoint(SplashManager& manager) const {
    const Vec3 d = point_end - point_start;
    const float len = glm::length(d);
    // Equal end points have no direction: the side vector is zero and the control point
    // is the start lifted to the random height.
    const Vec3 side = len > 0.0f ? glm::cross(d / len, Vec3(0, 1, 0)) : Vec3(0.0f);
    char line[96];
    std::snprintf(line, sizeof line, "cross: (%.2f, %.2f, %.2f)", side.x, side.y, side.z);
    sw::Log::Debug(line);
    const float h = manager.Random(heightRange.x, heightRange.y);
    const float s = manager.Random(-crossAmount, crossAmount);
    return {point_start.x + 0.5f * d.x + side.x * s, h + side.y * s, point_start.z + 0.5f * d.z + side.z * s};
}

void SplashSolo::SetData(SplashManager* manager, Vec3 start, Vec3 end) {
    if (!manager) throw sw::GameError(Label() + ": a splash needs its manager");
    splashManager = manager;
    point_start = start;
    point_end = end;
    time_start = world().clock().time;
    // Reads the end points and draws from the manager, so it must follow their assignment.
    point_mid = ControlPoint(*manager);
    time_duration = manager->Random(durationRange.x, durationRange.y);
    // Activated last, so the first Move sees a complete flight.
    gameObject().SetActive(true);
}

void SplashSolo::Move() {
    // A zero duration lands at once.
    const float t = time_duration > 0.0f ? (world().clock().time - time_start) / time_duration : 2.0f;
    transform().SetLocalScale(Vec3(scaleCurve.Evaluate(t)));
    const float u = 1.0f - t;
    // Halfway through, the weights are 0.25, 0.5 and 0.25: a control point 1 above two level ends
    // lifts the splash by 0.5.
    transform().SetPosition(u * u * point_start + 2.0f * t * u * point_mid + t * t * point_end);
    if (t > 1.0f) Move_Done();
}

void SplashSolo::Move_Done() {
    if (SplashManager* m = splashManager.Get()) m->Stack_Push(this);
}
