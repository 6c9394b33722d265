#pragma once
// An arrow on the ground beside the character, pointing at the next thing to do (the
// same choice autoplay makes). It shows while the finger is up, or when the character
// has stood idle for a few seconds with the finger down, and hides once the goal is
// close. It only looks at the scene: it saves nothing and changes nothing.
#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "game/autoplay/NextGoal.h"
#include "game/core/GameTypes.h"

class GuidanceMarker : public sw::Behaviour {
    SW_TYPE(GuidanceMarker)
public:
    sw::Ref<sw::GameObject> Arrow;  // the arrow's object; its forward (+z) points the way
    float Distance = 4.0f;          // metres from the character's centre to the arrow's
    float IdleSeconds = 3.0f;       // finger down but the character still for this long
    float HideWithin = 4.5f;        // no arrow when the goal is this close
    float LookEvery = 0.5f;         // game seconds between fresh looks at the scene

    bool Showing() const { return showing_; }

    void Start() override;
    void LateUpdate() override;

    static void Describe(sw::Schema<GuidanceMarker>& s) {
        s.Field("Arrow", &GuidanceMarker::Arrow)
            .Field("Distance", &GuidanceMarker::Distance)
            .Field("IdleSeconds", &GuidanceMarker::IdleSeconds)
            .Field("HideWithin", &GuidanceMarker::HideWithin)
            .Field("LookEvery", &GuidanceMarker::LookEvery);
    }

private:
    void Show(bool show);

    NextGoal next_;
    bool hasGoal_ = false;
    bool showing_ = false;
    Vec3 goal_{0.0f};
    double nextLook_ = 0.0;
    double stillSince_ = 0.0;
    Vec3 lastPlayer_{0.0f};
};
