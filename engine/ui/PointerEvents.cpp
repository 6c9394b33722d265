/*
 * Passes each pointer down and up first to the code callbacks, then to the bindings authored in
 * content.
 */
#include "engine/ui/PointerEvents.h"

namespace sw {

SW_DEFINE_TYPE(PointerEvents)

void PointerEvents::OnPointerDown(const PointerEventData&) {
    onPointerDown.Invoke();
    InvokeBindings(pointerDownBindings, *this, "PointerDown");
}

void PointerEvents::OnPointerUp(const PointerEventData&) {
    onPointerUp.Invoke();
    InvokeBindings(pointerUpBindings, *this, "PointerUp");
}

}  // namespace sw
