/*
 * Drives a panel's size from one progress value, dt, which runs from 0 (the authored size) to 1
 * (the content's size). A press flips the direction and restarts the routine, which steps dt frame
 * by frame and hands it to SetSize. Since dt outlives the routine, a reversed animation carries on
 * from the current size. Awake must run first, as it finds both rectangles and records the closed
 * size.
 */
#include "game/presentation/ExpandController.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RatioFitter.h"
#include "engine/ui/RectTransform.h"

namespace SharedUI {

SW_DEFINE_TYPE(ExpandController)

void ExpandController::Describe(sw::Schema<ExpandController>& s) {
    s.Field("speed", &ExpandController::speed)
        .Field("coveredWhileClosed", &ExpandController::coveredWhileClosed)
        .Op("OnMainBtn", &ExpandController::OnMainBtn);
}

void ExpandController::Awake() {
    // A ratio fitter on the panel would fight the resize.
    if (auto* fitter = gameObject().GetComponent<sw::AspectRatioFitter>()) fitter->SetEnabled(false);
    viewRectTransform = gameObject().GetComponent<sw::RectTransform>();
    if (transform().childCount() > 0)
        contentRectTransform = transform().GetChild(0)->gameObject().GetComponent<sw::RectTransform>();
    if (!viewRectTransform || !contentRectTransform)
        throw sw::GameError(Label() + " needs a rectangle of its own and a content rectangle as its first child");
    defaultSizeDelta = viewRectTransform->sizeDelta();
    mainBtn = gameObject().GetComponentInChildren<sw::Button>(true);
    if (sw::Button* b = mainBtn.Get()) b->onClick += sw::Bind<&ExpandController::OnMainBtn>(this);
    ShowCovered(false);
}

void ExpandController::ShowCovered(bool show) {
    for (const sw::Ref<sw::UiImage>& r : coveredWhileClosed)
        if (sw::UiImage* image = r.Get()) image->SetEnabled(show);
}

void ExpandController::OnDestroy() {
    if (sw::Button* b = mainBtn.Get()) b->onClick.Remove(sw::Bind<&ExpandController::OnMainBtn>(this));
}

// Only one Expand may run at a time, or two would both step dt in the same frame.
void ExpandController::OnMainBtn() {
    StopAllRoutines();
    StartRoutine(Expand());
}

void ExpandController::SetSize(float progress) {
    sw::RectTransform* view = viewRectTransform.Get();
    sw::RectTransform* content = contentRectTransform.Get();
    if (!view || !content) return;
    // A straight blend: a closed height of 100 and a content height of 500 give 200 at progress
    // 0.25. The content is measured at each call.
    view->SetSizeDelta(defaultSizeDelta + (content->rect().size() - defaultSizeDelta) * progress);
}

sw::Routine ExpandController::Expand() {
    isExpanded = !isExpanded;
    ShowCovered(true);
    while (dt >= 0.0f && dt <= 1.0f) {
        SetSize(std::clamp(dt, 0.0f, 1.0f));
        dt += speed * world().clock().deltaTime * (isExpanded ? 1.0f : -1.0f);
        co_await sw::WaitForEndOfFrame{};
    }
    // The loop ends by stepping dt past 0 or 1. Left at 1.02, it would make the next press skip
    // the loop and close without animating.
    dt = std::clamp(dt, 0.0f, 1.0f);
    SetSize(dt);
    if (!isExpanded) ShowCovered(false);
}

// A stopped routine leaves dt midway, so the closed state is restored by hand.
void ExpandController::OnDisable() {
    StopAllRoutines();
    dt = 0.0f;
    isExpanded = false;
    if (sw::RectTransform* view = viewRectTransform.Get()) view->SetSizeDelta(defaultSizeDelta);
    ShowCovered(false);
}

}  // namespace SharedUI
