#pragma once
// Throws small objects (splashes) from one point to another along random arcs, reusing
// the splashes that have landed: a burst makes new objects only the first time.
#include <random>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "game/core/GameTypes.h"

class SplashSolo;

class SplashManager : public sw::Behaviour {
    SW_TYPE(SplashManager)
public:
    sw::Ref<SplashSolo> splashSolo;
    std::vector<sw::Ref<SplashSolo>> splash_stack;  // idle splashes, the last put away on top
    sw::Ref<sw::Transform> dummyStart;
    sw::Ref<sw::Transform> dummyEnd;

    void CreatSplash(Vec3 point_start, Vec3 point_end);
    void Stack_Push(SplashSolo* targetObject);
    // A uniform random value in [a, b]; every splash of this manager draws from it.
    float Random(float a, float b);

    void Awake() override { splash_stack.reserve(16); }
    void Start() override;
    static void Describe(sw::Schema<SplashManager>& s);

private:
    SplashSolo* Stack_Pop();
    std::minstd_rand rng_{12345};
};
