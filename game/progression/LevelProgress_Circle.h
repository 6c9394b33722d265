#pragma once
#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/GameTypes.h"

// A ring that eases toward a fill fraction, with the current and next level numbers; the
// first one lives across scene loads and later ones remove themselves.
class LevelProgress_Circle : public sw::Behaviour {
    SW_TYPE(LevelProgress_Circle)
public:
    static sw::Ref<LevelProgress_Circle> instance;
    bool isTestNum = false;
    int32_t testLevel = 0;
    sw::Ref<sw::UiImage> fillImage;
    sw::Ref<sw::Text> num1_text;
    sw::Ref<sw::Text> num2_text;
    float perc_virtual = 0.0f;

    void RefreshAll(int32_t levelNum);
    // The same as RefreshAll(levelNum): the ring keeps its authored colour.
    void RefreshAll(int32_t levelNum, Rgba fillColor);
    void Fill_Change(float perc) { perc_virtual = perc; }

    void Awake() override;
    void Update() override;
    static void ResetStatics() { instance.Reset(); }
    static void Describe(sw::Schema<LevelProgress_Circle>& s);
};
