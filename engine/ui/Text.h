#pragma once
// A text label on a canvas: drawn in its rect with an alignment, in screen pixels on an
// overlay and as world text on a world-space canvas. Labels let pointers through unless
// `raycastTarget` is set, so a title over the touch surface does not swallow touches.
#include <string>

#include "engine/ui/Graphic.h"

namespace sw {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
                        LowerCenter, LowerRight };

class Text : public Graphic {
    SW_TYPE(Text)
public:
    Text() { raycastTarget = false; }

    std::string text;
    float fontSize = 40.0f;  // canvas units per em
    TextAnchor alignment = TextAnchor::UpperLeft;

    static void Describe(Schema<Text>& s) {
        s.Base<Graphic>()
            .Field("text", &Text::text)
            .Field("fontSize", &Text::fontSize)
            .Field("alignment", &Text::alignment);
    }
};

}  // namespace sw

SW_ENUM_NAMES(sw::TextAnchor, {"UpperLeft", sw::TextAnchor::UpperLeft}, {"UpperCenter", sw::TextAnchor::UpperCenter},
              {"UpperRight", sw::TextAnchor::UpperRight}, {"MiddleLeft", sw::TextAnchor::MiddleLeft},
              {"MiddleCenter", sw::TextAnchor::MiddleCenter}, {"MiddleRight", sw::TextAnchor::MiddleRight},
              {"LowerLeft", sw::TextAnchor::LowerLeft}, {"LowerCenter", sw::TextAnchor::LowerCenter},
              {"LowerRight", sw::TextAnchor::LowerRight})
