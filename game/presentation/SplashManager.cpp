/*
 * Keeps the idle splashes and draws the random numbers for their arcs. CreatSplash takes a splash
 * from the stack, or makes one from the template when the stack is empty, and launches it; the
 * splash comes back through Stack_Push when it lands.
 */
#include "game/presentation/SplashManager.h"

#include <string>

#include "engine/core/World.h"
#include "game/presentation/SplashSolo.h"

SW_DEFINE_TYPE(SplashManager)

void SplashManager::Describe(sw::Schema<SplashManager>& s) {
    s.Field("splashSolo", &SplashManager::splashSolo)
        .Field("dummyStart", &SplashManager::dummyStart)
        .Field("dummyEnd", &SplashManager::dummyEnd);
}

void SplashManager::Start() {
    if (sw::Transform* t = dummyStart.Get()) t->gameObject().SetActive(false);
    if (sw::Transform* t = dummyEnd.Get()) t->gameObject().SetActive(false);
}

float SplashManager::Random(float a, float b) {
    // Stretches a draw from 0 to 1 over the range: 0.5 between 0.2 and 0.4 gives 0.3.
    return a + (b - a) * std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_);
}

SplashSolo* SplashManager::Stack_Pop() {
    if (splash_stack.empty()) {
        const SplashSolo* tmpl = splashSolo.Get();
        if (!tmpl) throw sw::GameError(Label() + " has no splash template");
        sw::GameObject* go = world().Instantiate(tmpl->gameObject(), &transform(), false);
        go->SetName("choice_" + std::to_string(transform().childCount()));
        go->transform().SetLocalScale(Vec3(1.0f));
        // Stays inactive until SetData has filled in the flight, so it does not move with unset
        // values.
        go->SetActive(false);
        splash_stack.emplace_back(go->GetComponent<SplashSolo>());
    }
    SplashSolo* top = splash_stack.back().Get();
    splash_stack.pop_back();
    // The entry is already popped, so a dead reference is not met again on the next call.
    if (!top) throw sw::GameError(Label() + ": a put-away splash no longer exists");
    return top;
}

void SplashManager::Stack_Push(SplashSolo* targetObject) {
    if (!targetObject) return;
    targetObject->gameObject().SetActive(false);
    splash_stack.emplace_back(targetObject);
}

void SplashManager::CreatSplash(Vec3 point_start, Vec3 point_end) { Stack_Pop()->SetData(this, point_start, point_end); }
