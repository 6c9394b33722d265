#pragma once
// Keeps a rect at a width-to-height ratio: one side follows the other, or the rect fits
// inside (or covers) its parent. Disable it to let something else size the rect.
#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"

namespace sw {

enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };

class AspectRatioFitter : public Behaviour {
    SW_TYPE(AspectRatioFitter)
public:
    AspectMode aspectMode = AspectMode::None;
    float aspectRatio = 1.0f;  // width / height

    // Resizes the rect now (the UI system calls this each layout while enabled).
    void Fit();
    // Whether its mode or ratio changed since the last Fit (they are plain fields).
    bool ChangedSinceFit() const { return aspectMode != fitMode_ || aspectRatio != fitRatio_; }

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(Schema<AspectRatioFitter>& s) {
        s.Field("aspectMode", &AspectRatioFitter::aspectMode).Field("aspectRatio", &AspectRatioFitter::aspectRatio);
    }

private:
    AspectMode fitMode_ = AspectMode::None;
    float fitRatio_ = 0.0f;
};

}  // namespace sw

SW_ENUM_NAMES(sw::AspectMode, {"None", sw::AspectMode::None}, {"WidthControlsHeight", sw::AspectMode::WidthControlsHeight},
              {"HeightControlsWidth", sw::AspectMode::HeightControlsWidth}, {"FitInParent", sw::AspectMode::FitInParent},
              {"EnvelopeParent", sw::AspectMode::EnvelopeParent})
