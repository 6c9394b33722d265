#pragma once
// What a component implements to receive pointer events from the UI system. The
// events go to the object that was hit or its nearest ancestor with a handler.
#include <glm/glm.hpp>

namespace sw {

struct PointerEventData {
    glm::vec2 position{0.0f};  // UI pixels, origin bottom left
    long long pointerId = 0;
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEventData&) {}
    // Sent to the object that received the down, wherever the pointer is now.
    virtual void OnPointerUp(const PointerEventData&) {}
    // Down and up on the same object.
    virtual void OnPointerClick(const PointerEventData&) {}
};

}  // namespace sw
