#pragma once
// A worker's energy bar: hidden at and above its threshold, filled in proportion below
// it, with an alert colour and image when nearly empty.
#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "game/core/GameTypes.h"

class ProgressBar : public sw::Behaviour {
    SW_TYPE(ProgressBar)
public:
    float BarMaxEnergy = 50.0f;
    float BarMinFill = 0.05f;
    float AlertAmount = 0.3f;
    Rgba AlertColor{1.0f, 0.25f, 0.2f, 1.0f};
    sw::Ref<sw::SpriteAsset> AlertSprite;
    Rgba NormalColor{0.35f, 0.85f, 0.35f, 1.0f};
    sw::Ref<sw::SpriteAsset> NormalSprite;
    sw::Ref<sw::UiImage> Bar;

    void SetCurrentEnergy(float CurrentEnergy);

    static void Describe(sw::Schema<ProgressBar>& s) {
        s.Field("BarMaxEnergy", &ProgressBar::BarMaxEnergy)
            .Field("BarMinFill", &ProgressBar::BarMinFill)
            .Field("AlertAmount", &ProgressBar::AlertAmount)
            .Field("AlertColor", &ProgressBar::AlertColor)
            .Field("AlertSprite", &ProgressBar::AlertSprite)
            .Field("NormalColor", &ProgressBar::NormalColor)
            .Field("NormalSprite", &ProgressBar::NormalSprite)
            .Field("Bar", &ProgressBar::Bar);
    }
};
