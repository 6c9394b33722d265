#pragma once
// Turns one finger into movement commands: touch begun/ended (OnDrag), drag direction
// and strength every frame of a drag and once at a quick release (Drag), and hold
// (OnHold). Lives on the full-screen touch surface, whose pointer events call
// TouchDown and TouchUp.
#include "engine/core/Behaviour.h"
#include "engine/core/Callback.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/core/GameTypes.h"

class JoyPad;
namespace sw {
class UiSystem;
}

class InputManager : public sw::Behaviour {
    SW_TYPE(InputManager)
public:
    static sw::Ref<InputManager> Instance;
    float HoldInputTimeLimit = 1.0f;
    float DragMinDelta = 1.0f;
    bool DistanceSensitive = false;
    sw::Callback<bool> OnDrag;
    sw::Callback<Vec3, float> Drag;
    sw::Callback<bool> OnHold;
    sw::Ref<JoyPad> Pad;
    bool Touched = false;
    bool StartDrag = false;
    float Dragtimer = 0.0f;
    Vec3 DragStartPosition{0.0f};
    float ScreenMultiplier = 1.0f;
    float HandleRange = 1.0f;
    bool HasTrigeredHoldInput = false;

    void TouchDown();
    void TouchUp();
    void ResetInput();
    Vec3 ConvertToViewport(Vec3 p) const { return Vec3(p.x / ScreenMultiplier, 0.0f, p.y / ScreenMultiplier); }
    // The finger the UI routes to the touch surface, in screen pixels, origin
    // bottom-left: the position its pointer event carries while one is delivered, else
    // where that finger is this frame.
    Vec3 PointerPosition() const;

    void Awake() override;
    void Start() override;
    void Update() override;

    static void ResetStatics() { Instance.Reset(); }
    static void Describe(sw::Schema<InputManager>& s) {
        s.Field("HoldInputTimeLimit", &InputManager::HoldInputTimeLimit)
            .Field("DragMinDelta", &InputManager::DragMinDelta)
            .Field("DistanceSensitive", &InputManager::DistanceSensitive)
            .Op("TouchDown", &InputManager::TouchDown)
            .Op("TouchUp", &InputManager::TouchUp)
            .Op("ResetInput", &InputManager::ResetInput);
    }

private:
    // The screen in pixels (the reference portrait size without an input service).
    glm::ivec2 ScreenSize() const;
    // ScreenMultiplier and HandleRange from the screen and the pad as they are now.
    void MeasureScreen();
    mutable Vec3 lastPointer_{0.0f};
    sw::ServiceRef<sw::UiSystem> ui_;  // the UI that routes the finger
};
