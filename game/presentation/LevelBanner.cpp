/*
 * Drives the opacity of the banner's parts from one amount, shown_, which SetShown applies to them
 * all. Show sets the words and starts Play, which fades in, holds and fades out; Update swaps that
 * routine for the quicker FadeOut on a touch. Only one routine may run at a time, so the current
 * one is stopped before another starts.
 */
#include "game/presentation/LevelBanner.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/input/InputManager.h"

SW_DEFINE_TYPE(LevelBanner)

void LevelBanner::Describe(sw::Schema<LevelBanner>& s) {
    s.Field("Dim", &LevelBanner::Dim)
        .Field("Plate", &LevelBanner::Plate)
        .Field("Title", &LevelBanner::Title)
        .Field("Subtitle", &LevelBanner::Subtitle)
        .Field("DimAlpha", &LevelBanner::DimAlpha)
        .Field("FadeTime", &LevelBanner::FadeTime)
        .Field("TouchFadeTime", &LevelBanner::TouchFadeTime);
}

void LevelBanner::Awake() {
    // Must be read before SetShown below overwrites the plate's alpha with zero.
    if (sw::UiImage* p = Plate.Get()) plateAlpha_ = p->color.a;
    SetShown(0.0f, false);
}

void LevelBanner::Show(const std::string& title, const std::string& subtitle, float holdSeconds, bool dim) {
    if (sw::Text* t = Title.Get()) t->text = title;
    if (sw::Text* t = Subtitle.Get()) t->text = subtitle;
    StopRoutine(current_);
    // A hold of zero still counts as timed; only a negative one ignores touches.
    givesWay_ = holdSeconds >= 0.0f;
    dim_ = dim;
    current_ = StartRoutine(Play(holdSeconds, dim));
}

void LevelBanner::Update() {
    if (!givesWay_ || shown_ <= 0.0f) return;
    const InputManager* input = InputManager::Instance.Get();
    if (!input || !input->Touched) return;
    // Cleared so that a finger kept down does not restart the fade each frame.
    givesWay_ = false;
    StopRoutine(current_);
    current_ = StartRoutine(FadeOut(TouchFadeTime, dim_));
}

sw::Routine LevelBanner::FadeOut(float seconds, bool dim) {
    const float fade = std::max(seconds, 0.001f);
    // Starts from the present opacity to avoid a jump: half shown with a 0.12 second fade, it
    // begins at 0.06.
    for (float t = shown_ * fade; t > 0.0f; t -= world().clock().deltaTime) {
        SetShown(t / fade, dim);
        co_await sw::NextFrame{};
    }
    SetShown(0.0f, dim);
}

void LevelBanner::SetShown(float amount, bool dim) {
    shown_ = amount;
    if (sw::Text* t = Title.Get()) t->color.a = amount;
    if (sw::Text* t = Subtitle.Get()) t->color.a = amount;
    if (sw::UiImage* p = Plate.Get()) p->color.a = amount * plateAlpha_;
    if (sw::UiImage* d = Dim.Get()) d->color.a = dim ? amount * DimAlpha : 0.0f;
}

sw::Routine LevelBanner::Play(float holdSeconds, bool dim) {
    const float fade = std::max(FadeTime, 0.001f);
    // A banner replaced while still visible fades in from where it was, not from zero.
    for (float t = shown_ * fade; t < fade; t += world().clock().deltaTime) {
        SetShown(t / fade, dim);
        co_await sw::NextFrame{};
    }
    SetShown(1.0f, dim);
    if (holdSeconds < 0.0f) co_return;
    co_await sw::WaitForSeconds{holdSeconds};
    for (float t = fade; t > 0.0f; t -= world().clock().deltaTime) {
        SetShown(t / fade, dim);
        co_await sw::NextFrame{};
    }
    SetShown(0.0f, dim);
}
