/*
 * Drives a marker through two flags, the object's active state and the animator's Shown. Show sets
 * both, while Hide clears only Shown; the object stays active, and so not usable, until
 * OnHideAnimationFinished switches it off.
 */
#include "game/input/TouchIndicator.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

SW_DEFINE_TYPE(TouchIndicator)

void TouchIndicator::Describe(sw::Schema<TouchIndicator>& s) {
    s.Op("OnHideAnimationFinished", &TouchIndicator::OnHideAnimationFinished);
}

void TouchIndicator::Awake() {
    animator = gameObject().GetComponent<sw::Animator>();
    rectTransform = gameObject().GetComponent<sw::RectTransform>();
}

void TouchIndicator::Start() {
    if (sw::RectTransform* r = rectTransform.Get()) r->SetAnchoredPosition({0.0f, 0.0f});
}

bool TouchIndicator::IsUsable() {
    if (!gameObject().activeSelf()) return true;
    sw::Animator* a = animator.Get();
    return a && a->GetBool("Shown");
}

void TouchIndicator::Show(glm::vec2 viewportPoint) {
    gameObject().SetActive(true);
    if (sw::Animator* a = animator.Get()) a->SetBool("Shown", true);
    if (sw::RectTransform* r = rectTransform.Get()) {
        // With both anchors on one point the marker sits at that fraction of its parent: (0.5,
        // 0.25) is halfway across and a quarter up.
        r->SetAnchorMax(viewportPoint);
        r->SetAnchorMin(viewportPoint);
    }
}

void TouchIndicator::Hide() {
    if (!gameObject().activeSelf()) return;
    if (sw::Animator* a = animator.Get()) a->SetBool("Shown", false);
}

void TouchIndicator::OnHideAnimationFinished() { gameObject().SetActive(false); }
