#pragma once
// A full-width caption over the yard that says where the player is in the game: which
// level opens, and that a level is done, with the city's name under it. It fades in over
// an optional dimming of the screen, holds, and fades out (or holds until the scene ends).
// Words on a timed hold give way to the player: once a finger is down they fade out at
// once, so they never lie over the joystick that shows under the finger. The banner's
// canvas draws under the HUD's, and none of its parts catch touches.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/time/Routine.h"

namespace sw {
class Text;
class UiImage;
}  // namespace sw

class LevelBanner : public sw::Behaviour {
    SW_TYPE(LevelBanner)
public:
    sw::Ref<sw::UiImage> Dim;  // a screen-wide veil under the words; may be empty
    sw::Ref<sw::UiImage> Plate;  // a backing under the words, faded with them; may be empty
    sw::Ref<sw::Text> Title;
    sw::Ref<sw::Text> Subtitle;
    float DimAlpha = 0.4f;
    float FadeTime = 0.3f;
    float TouchFadeTime = 0.12f;  // how fast timed words go once the player touches

    // Shows the words for `holdSeconds` after the fade-in; a negative hold keeps them up.
    void Show(const std::string& title, const std::string& subtitle, float holdSeconds, bool dim);
    // How far the words are faded in, 0 to 1.
    float Shown() const { return shown_; }

    void Awake() override;
    void Update() override;
    static void Describe(sw::Schema<LevelBanner>& s);

private:
    sw::Routine Play(float holdSeconds, bool dim);
    sw::Routine FadeOut(float seconds, bool dim);
    void SetShown(float amount, bool dim);

    sw::RoutineHandle current_;
    float plateAlpha_ = 1.0f;  // the plate's authored opacity
    float shown_ = 0.0f;
    bool givesWay_ = false;  // a timed banner still up, which a touch sends away
    bool dim_ = false;
};
