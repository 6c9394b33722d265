/*
 * Drives the progress ring that the sleigh finds through the static instance. RefreshAll sets the
 * two level numbers and empties the ring, Fill_Change stores a new target in perc_virtual, and
 * Update moves the visible fill toward that target.
 */
#include "game/progression/LevelProgress_Circle.h"

#include <string>

#include "engine/core/StaticState.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

SW_DEFINE_TYPE(LevelProgress_Circle)

void LevelProgress_Circle::Describe(sw::Schema<LevelProgress_Circle>& s) {
    s.Field("isTestNum", &LevelProgress_Circle::isTestNum)
        .Field("testLevel", &LevelProgress_Circle::testLevel)
        .Field("fillImage", &LevelProgress_Circle::fillImage)
        .Field("num1_text", &LevelProgress_Circle::num1_text)
        .Field("num2_text", &LevelProgress_Circle::num2_text);
}

sw::Ref<LevelProgress_Circle> LevelProgress_Circle::instance;
SW_STATIC_STATE(LevelProgress_Circle, &LevelProgress_Circle::ResetStatics,
                [] { return std::string(LevelProgress_Circle::instance ? "instance set" : "instance none"); });

void LevelProgress_Circle::Awake() {
    // The second test compares identities, so the object that already holds the instance never
    // destroys itself.
    if (!instance)
        instance = this;
    else if (instance.Get() != this)
        world().Destroy(&gameObject());
    world().DontDestroyOnLoad(gameObject());
}

void LevelProgress_Circle::RefreshAll(int32_t levelNum) {
    const int32_t n = isTestNum ? testLevel : levelNum;
    if (sw::Text* t = num1_text.Get()) t->text = std::to_string(n);
    if (sw::Text* t = num2_text.Get()) t->text = std::to_string(n + 1);
    // The fill and its target are cleared together; otherwise Update would ease the ring back to
    // the previous level's share.
    if (sw::UiImage* f = fillImage.Get()) f->SetFillAmount(0.0f);
    perc_virtual = 0.0f;
}

void LevelProgress_Circle::RefreshAll(int32_t levelNum, Rgba /*fillColor*/) { RefreshAll(levelNum); }

void LevelProgress_Circle::Update() {
    // Closes a tenth of the remaining gap each frame: from 0 toward 1 the fill goes 0.1, 0.19,
    // 0.271.
    if (sw::UiImage* f = fillImage.Get()) f->SetFillAmount(f->fillAmount + (perc_virtual - f->fillAmount) * 0.1f);
}
