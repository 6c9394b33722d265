/*
 * Derives the bar's visibility, fill, colour and sprite afresh from each energy value, remembering
 * nothing between calls.
 */
#include "game/production/ProgressBar.h"

#include <algorithm>

SW_DEFINE_TYPE(ProgressBar)

void ProgressBar::SetCurrentEnergy(float CurrentEnergy) {
    const bool visible = CurrentEnergy < BarMaxEnergy;
    if (gameObject().activeSelf() != visible) gameObject().SetActive(visible);
    // With the defaults, 10 of 50 fills 0.2 and alerts, while 0 still shows 0.05.
    const float fill = std::max(BarMaxEnergy > 0.0f ? CurrentEnergy / BarMaxEnergy : 0.0f, BarMinFill);
    sw::UiImage* bar = Bar.Get();
    if (!bar) throw sw::GameError(Label() + " has no bar image");
    bar->SetFillAmount(fill);
    const bool alert = fill <= AlertAmount;
    bar->color = alert ? AlertColor : NormalColor;
    bar->sprite = alert ? AlertSprite : NormalSprite;
}
