#pragma once
// Pointer down and up on an object, for code (`onPointerDown += ...`) and for content
// (bindings under "PointerDown" and "PointerUp"). The full-screen touch surface is a
// transparent image with one of these.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Callback.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiBinding.h"

namespace sw {

class PointerEvents : public Behaviour, public PointerHandler {
    SW_TYPE(PointerEvents)
public:
    std::vector<UiBinding> pointerDownBindings;
    std::vector<UiBinding> pointerUpBindings;
    Callback<> onPointerDown;
    Callback<> onPointerUp;

    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;

    static void Describe(Schema<PointerEvents>& s) {
        s.Field("PointerDown", &PointerEvents::pointerDownBindings)
            .Field("PointerUp", &PointerEvents::pointerUpBindings);
    }
};

}  // namespace sw
