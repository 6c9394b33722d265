#pragma once
// What the player's fingers, mouse and keys are doing this frame, fed from SDL events.
// Keys and buttons go by the module's own names (Keys.h), so this header needs no SDL.
// Touches are the one pointer path: the shell turns the desktop mouse into a finger
// (SDL_HINT_MOUSE_TOUCH_EVENTS), and mouse events SDL synthesizes from touches are dropped,
// so nothing is handled twice. Real mouse events still update the mouse state, for tools.
//
// Positions are pixels with the origin at the top left, y down (as SDL reports them);
// ScreenToBottomLeft gives the y-up pixels the UI works in.
//
// Every touch is seen in its Began phase for at least one frame: an up (or a second down)
// arriving in the same frame as the down is held over to the next frame, so a quick tap is
// never lost.
#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

#include "engine/input/Keys.h"

union SDL_Event;

namespace sw {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int64_t fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0.0f};       // pixels, top-left origin
    glm::vec2 deltaPosition{0.0f};  // movement since the previous frame
};

class InputState {
public:
    // Starts a frame: Ended and Canceled touches go, the others become Stationary until
    // they move; keys and buttons pressed or released last frame are forgotten.
    void BeginFrame();
    void HandleEvent(const SDL_Event& event);
    // Feeds a touch as if it came from SDL finger events (headless tests, autoplay).
    void InjectTouch(int64_t fingerId, TouchPhase phase, glm::vec2 pixelPosition);

    void SetScreenSize(int width, int height);
    int ScreenWidth() const { return width_; }
    int ScreenHeight() const { return height_; }
    glm::vec2 ScreenToBottomLeft(glm::vec2 topLeft) const {
        return {topLeft.x, static_cast<float>(height_) - topLeft.y};
    }

    // Touches in the order they began.
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int index) const;  // throws std::out_of_range
    const Touch* FindTouch(int64_t fingerId) const;

    // Mouse position in window coordinates (pixels unless the window is high-DPI).
    glm::vec2 mousePosition() const { return mousePosition_; }
    bool GetMouseButton(MouseButton button) const { return (mouseHeld_ & Bit(button)) != 0; }
    bool GetMouseButtonDown(MouseButton button) const { return (mouseDown_ & Bit(button)) != 0; }
    bool GetMouseButtonUp(MouseButton button) const { return (mouseUp_ & Bit(button)) != 0; }

    bool GetKey(Key key) const { return Contains(keysHeld_, key); }
    bool GetKeyDown(Key key) const { return Contains(keysDown_, key); }
    bool GetKeyUp(Key key) const { return Contains(keysUp_, key); }

private:
    struct PendingTouch {
        int64_t fingerId;
        TouchPhase phase;
        glm::vec2 position;
    };
    void Apply(int64_t fingerId, TouchPhase phase, glm::vec2 position);
    void ReleaseEverything();
    Touch* Find(int64_t fingerId);
    glm::vec2 FingerToPixels(float x, float y) const;
    static uint32_t Bit(int button) { return button >= 0 && button < 32 ? 1u << button : 0u; }
    static uint32_t Bit(MouseButton button) { return Bit(static_cast<int>(button)); }
    static bool Contains(const std::vector<Key>& keys, Key key);

    int width_ = 540;
    int height_ = 960;
    std::vector<Touch> touches_;
    std::vector<PendingTouch> pending_;  // held over to the next frame
    std::vector<PendingTouch> replay_;   // scratch for BeginFrame, kept to reuse its memory
    glm::vec2 mousePosition_{0.0f};
    uint32_t mouseHeld_ = 0, mouseDown_ = 0, mouseUp_ = 0;
    std::vector<Key> keysHeld_, keysDown_, keysUp_;
};

}  // namespace sw
