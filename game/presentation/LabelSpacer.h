#pragma once
// Keeps the names floating over the yard readable: a label whose text on screen would lie
// over the HUD or over a label nearer the player, or would be cut by the screen's edge,
// fades out until the view clears again.
// Nearer labels win, so the one over what the player walks up to is the one seen.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/WorldText.h"
#include "engine/ui/RectTransform.h"

class LabelSpacer : public sw::Behaviour {
    SW_TYPE(LabelSpacer)
public:
    std::vector<sw::Ref<sw::RectTransform>> Hud;      // screen panels kept clear of labels
    std::vector<sw::Ref<sw::RectTransform>> HudRows;  // strips whose shown children are kept clear
    float Margin = 6.0f;                              // pixels kept between two rectangles
    float FadeSpeed = 6.0f;                           // label opacity change per second

    // A screen rectangle, pixels from the top left: min x, min y, max x, max y.
    using Box = glm::vec4;
    // Where the label's text lies on a screen of w by h pixels; false when it is behind
    // the camera or has nothing to show.
    static bool ScreenBox(const sw::WorldText& label, sw::World& world, int w, int h, Box& out);
    // Where a panel lies on a screen of h pixels' height.
    static Box ScreenBox(sw::RectTransform& rect, int h);
    static bool Overlap(const Box& a, const Box& b, float margin);

    void Start() override;
    void LateUpdate() override;
    static void Describe(sw::Schema<LabelSpacer>& s);

private:
    struct Entry {
        sw::Ref<sw::WorldText> label;
        float alpha = 1.0f;  // its authored opacity
        float shown = 1.0f;  // 0 hidden .. 1 shown
        float distance = 0.0f;
        Box box{0.0f};
        bool onScreen = false;
    };
    void Gather();

    std::vector<Entry> entries_;
    std::vector<sw::WorldText*> found_;
    std::vector<Box> taken_;
    std::vector<size_t> order_;
    float nextGather_ = 0.0f;
};
