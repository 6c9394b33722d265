#pragma once
// A clickable control: a press tints its graphic, a release over it clicks. Code listens
// with `onClick += ...`; content binds operations by name under "OnClick".
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Callback.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiBinding.h"

namespace sw {

class Button : public Behaviour, public PointerHandler {
    SW_TYPE(Button)
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // empty: the graphic on the button's own object
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    std::vector<UiBinding> onClickBindings;
    Callback<> onClick;

    void SetInteractable(bool value);
    bool pressed() const { return pressed_; }
    // Raises the click as a release would (tests, keyboard shortcuts).
    void Click();

    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;
    void OnPointerClick(const PointerEventData&) override;
    void OnEnable() override { ApplyTint(); }
    void OnDisable() override;

    static void Describe(Schema<Button>& s) {
        s.Field("interactable", &Button::interactable)
            .Field("targetGraphic", &Button::targetGraphic)
            .Field("pressedColor", &Button::pressedColor)
            .Field("disabledColor", &Button::disabledColor)
            .Field("OnClick", &Button::onClickBindings);
    }

private:
    Graphic* graphic() const;
    void ApplyTint();
    bool pressed_ = false;
};

}  // namespace sw
