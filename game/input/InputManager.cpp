/*
 * Follows one touch from TouchDown through Update to TouchUp, with Touched and StartDrag as the
 * shared state. Until the finger has travelled far enough, Update counts hold time; from then on
 * it sends a direction and strength each frame. Distances are divided by the screen's shorter
 * side, so the drag thresholds do not depend on resolution.
 */
#include "game/input/InputManager.h"

#include "engine/core/StaticState.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/ui/UiSystem.h"
#include "game/input/JoyPad.h"

SW_DEFINE_TYPE(InputManager)

sw::Ref<InputManager> InputManager::Instance;
SW_STATIC_STATE(InputManager, &InputManager::ResetStatics,
                [] { return std::string(InputManager::Instance ? "Instance set" : "Instance none"); });

namespace {
Vec3 Unit(Vec3 v) {
    // A zero vector stays zero instead of becoming NaN.
    const float l = glm::length(v);
    return l > 0.0f ? v / l : Vec3(0.0f);
}
}  // namespace

Vec3 InputManager::PointerPosition() const {
    if (const sw::UiSystem* ui = ui_.Get(world())) {
        const glm::vec2 p = ui->CurrentEvent() ? ui->CurrentEvent()->position : ui->PointerPosition();
        lastPointer_ = Vec3(p.x, p.y, 0.0f);
    }
    return lastPointer_;
}

// Clears the callbacks, so a listener has to register after this has run.
void InputManager::Awake() {
    Instance = this;
    Pad = gameObject().GetComponentInChildren<JoyPad>(true);
    ScreenMultiplier = static_cast<float>(std::min(ScreenSize().x, ScreenSize().y));
    OnDrag.Clear();
    Drag.Clear();
    OnHold.Clear();
}

glm::ivec2 InputManager::ScreenSize() const {
    if (const auto* input = world().Service<sw::InputState>()) return {input->ScreenWidth(), input->ScreenHeight()};
    return {1080, 1920};
}

void InputManager::Start() { MeasureScreen(); }

void InputManager::MeasureScreen() {
    const glm::ivec2 screen = ScreenSize();
    ScreenMultiplier = static_cast<float>(std::min(screen.x, screen.y));
    const float width = static_cast<float>(screen.x);
    const float range = Pad ? Pad->HandleRange : 0.0f;
    // Squared, to compare with a squared distance: a pad range of 108 on a 1080-wide screen gives
    // 0.1 * 0.1 = 0.01.
    HandleRange = (range / width) * (range / width);
}

void InputManager::TouchDown() {
    Dragtimer = 0.0f;
    Touched = true;
    OnDrag.Invoke(true);
    const Vec3 p = PointerPosition();
    if (JoyPad* pad = Pad.Get()) pad->SetPosition(p);
    // A phone turned or a window resized since the last touch: the units follow it.
    MeasureScreen();
    DragStartPosition = p;
}

void InputManager::Update() {
    if (!Touched) return;
    const Vec3 pointer = PointerPosition();
    if (!StartDrag) {
        // The clamp lands exactly on the limit, which the equality test below relies on.
        Dragtimer = std::clamp(Dragtimer + world().clock().deltaTime, 0.0f, HoldInputTimeLimit);
        if (Dragtimer == HoldInputTimeLimit && !HasTrigeredHoldInput) {
            HasTrigeredHoldInput = true;
            OnHold.Invoke(true);
        }
        const Vec3 travel = ConvertToViewport(pointer - DragStartPosition);
        // DragMinDelta is a squared distance: on a 1080x1920 screen, 0.01 means 0.1 of the width,
        // or 108 pixels.
        StartDrag = glm::dot(travel, travel) >= DragMinDelta;
        if (!StartDrag) return;
        OnHold.Invoke(false);
        HasTrigeredHoldInput = false;
    }
    JoyPad* pad = Pad.Get();
    if (pad) pad->SetHandlePosition(pointer);
    const Vec3 padPos = pad ? pad->transform().position() : DragStartPosition;
    const Vec3 v = ConvertToViewport(pointer - padPos);
    float strength = 1.0f;
    // Grows with the square of the distance: with HandleRange 0.01, 54 pixels of 1080 give 0.0025
    // / 0.01 = 0.25.
    if (DistanceSensitive && HandleRange > 0.0f) strength = std::clamp(glm::dot(v, v) / HandleRange, 0.0f, 1.0f);
    Drag.Invoke(Unit(v), strength);
}

void InputManager::TouchUp() {
    const Vec3 pointer = PointerPosition();
    if (!StartDrag) {
        const Vec3 travel = ConvertToViewport(pointer - DragStartPosition);
        // Catches a flick released before Update began a drag, at a lower bar: 0.01 * 0.3 = 0.003,
        // about 59 pixels of 1080. Its strength of 1.5 exceeds Update's maximum of 1.
        if (glm::dot(travel, travel) >= DragMinDelta * 0.3f && !Drag.IsEmpty()) {
            const Vec3 padPos = Pad ? Pad->transform().position() : DragStartPosition;
            Drag.Invoke(Unit(ConvertToViewport(pointer - padPos)), 1.5f);
        }
    }
    OnDrag.Invoke(false);
    if (HasTrigeredHoldInput) {
        HasTrigeredHoldInput = false;
        OnHold.Invoke(false);
    }
    if (JoyPad* pad = Pad.Get()) pad->Reset();
    Touched = false;
    StartDrag = false;
}

// Ends the touch without sending OnDrag(false) or OnHold(false); Update then stays idle until the
// next TouchDown.
void InputManager::ResetInput() {
    Touched = false;
    StartDrag = false;
    if (JoyPad* pad = Pad.Get()) pad->Reset();
}
