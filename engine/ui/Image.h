#pragma once
// A UI image: a sprite (or a plain rectangle) tinted by a colour, optionally filled only
// in part, as progress bars and radial timers are. Authored as type "Image".
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/SpriteAsset.h"

namespace sw {

// Horizontal: origin 0 fills from the left, 1 from the right. Vertical: 0 from the
// bottom, 1 from the top. Radial360: 0 starts at the top, 1 right, 2 bottom, 3 left, and
// sweeps clockwise (the renderer's convention).
enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class UiImage : public Graphic {
public:
    static constexpr const char* kTypeName = "Image";
    static const TypeInfo& StaticType();
    const TypeInfo* GetTypeInfo() const override { return &StaticType(); }

    Ref<SpriteAsset> sprite;
    float fillAmount = 1.0f;
    FillMethod fillMethod = FillMethod::None;
    int fillOrigin = 0;
    bool preserveAspect = false;

    void SetFillAmount(float amount) { fillAmount = glm::clamp(amount, 0.0f, 1.0f); }

    static void Describe(Schema<UiImage>& s) {
        s.Base<Graphic>()
            .Field("sprite", &UiImage::sprite)
            .Field("fillAmount", &UiImage::fillAmount)
            .Field("fillMethod", &UiImage::fillMethod)
            .Field("fillOrigin", &UiImage::fillOrigin)
            .Field("preserveAspect", &UiImage::preserveAspect);
    }
};

}  // namespace sw

SW_ENUM_NAMES(sw::FillMethod, {"None", sw::FillMethod::None}, {"Horizontal", sw::FillMethod::Horizontal},
              {"Vertical", sw::FillMethod::Vertical}, {"Radial360", sw::FillMethod::Radial360})
