/*
 * Turns pointer events into a tint and a click. State changes here end in ApplyTint, where
 * disabled wins over pressed and white restores the plain look; a click runs code listeners before
 * content bindings.
 */
#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"

namespace sw {

SW_DEFINE_TYPE(Button)

Graphic* Button::graphic() const { return targetGraphic ? targetGraphic.Get() : gameObject().GetComponent<Graphic>(); }

void Button::ApplyTint() {
    Graphic* g = graphic();
    if (!g) return;
    if (!interactable)
        g->SetTint(disabledColor);
    else if (pressed_)
        g->SetTint(pressedColor);
    else
        g->SetTint(glm::vec4(1.0f));
}

void Button::SetInteractable(bool value) {
    interactable = value;
    // Forgets the press, so enabling the button again doesn't bring back the pressed colour.
    if (!value) pressed_ = false;
    ApplyTint();
}

void Button::OnPointerDown(const PointerEventData&) {
    if (!interactable) return;
    pressed_ = true;
    ApplyTint();
}

void Button::OnPointerUp(const PointerEventData&) {
    pressed_ = false;
    ApplyTint();
}

void Button::OnPointerClick(const PointerEventData&) {
    if (interactable) Click();
}

void Button::Click() {
    onClick.Invoke();
    InvokeBindings(onClickBindings, *this, "OnClick");
}

void Button::OnDisable() {
    pressed_ = false;
    ApplyTint();
}

}  // namespace sw
