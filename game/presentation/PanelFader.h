#pragma once
// Fades a world-space panel while it stands between the camera and the player, so a
// player walking up to it from the far side stays in view; the panel comes back to full
// strength once the player is clear of it. The fade is a tint on every image and text
// under the panel, so the colours that game code sets stay its own.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace sw {
class Graphic;
class RectTransform;
class RenderSystem;
}  // namespace sw

class PanelFader : public sw::Behaviour {
    SW_TYPE(PanelFader)
public:
    // Strength of the panel while it covers the player (1: not faded at all).
    float FadedAlpha = 0.3f;
    // Seconds from full strength to faded, and back.
    float FadeTime = 0.15f;
    // The part of the player that must stay in view: a column this tall and this wide
    // (half width) standing on the player's position.
    float TargetHeight = 4.6f;
    float TargetRadius = 1.0f;
    // The share of that column, on screen, the panel must cover before it fades: a panel
    // that only grazes the top of the hat stays readable.
    float CoverFraction = 0.15f;
    // The player's transform, found at the first frame.
    sw::Ref<sw::Transform> Target;

    float alpha() const { return alpha_; }
    // True when, seen from the main camera, the panel lies in front of the player and
    // its rectangle covers at least CoverFraction of the player's column on screen.
    bool CoversTarget();

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;
    static void Describe(sw::Schema<PanelFader>& s);

private:
    void Apply(float alpha);

    float alpha_ = 1.0f;
    sw::Ref<sw::RectTransform> rect_;  // the panel's own rectangle, found at the first frame
    sw::ServiceRef<sw::RenderSystem> render_;
    std::vector<sw::Graphic*> scratch_;       // the graphics under the panel now
    std::vector<sw::Ref<sw::Graphic>> tinted_;  // the graphics given a fade, to be given it back
};
