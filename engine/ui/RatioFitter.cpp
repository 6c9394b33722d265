/*
 * Resizes a rect to hold a width-to-height ratio, from its own other side or from its parent's
 * size. Fit notes the mode and ratio it ran with, so that ChangedSinceFit can spot a later edit.
 */
#include "engine/ui/RatioFitter.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace sw {

SW_DEFINE_TYPE(AspectRatioFitter)

void AspectRatioFitter::OnEnable() {
    world().NoteLayoutChange(transform());
    if (auto* ui = world().Service<UiSystem>()) ui->AddFitter(*this);
}

void AspectRatioFitter::OnDisable() {
    world().NoteLayoutChange(transform());
    if (auto* ui = world().Service<UiSystem>()) ui->RemoveFitter(*this);
}

void AspectRatioFitter::Fit() {
    fitMode_ = aspectMode;
    fitRatio_ = aspectRatio;
    auto* rt = gameObject().GetComponent<RectTransform>();
    // The negated comparison also stops a NaN ratio here, ahead of the divisions.
    if (!rt || aspectMode == AspectMode::None || !(aspectRatio > 0.0f)) return;
    const glm::vec2 size = rt->rect().size();
    switch (aspectMode) {
        case AspectMode::WidthControlsHeight: rt->SetSizeWithCurrentAnchors(1, size.x / aspectRatio); break;
        case AspectMode::HeightControlsWidth: rt->SetSizeWithCurrentAnchors(0, size.y * aspectRatio); break;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent: {
            Transform* p = transform().parent();
            auto* prt = p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
            if (!prt) return;
            const glm::vec2 ps = prt->rect().size();
            if (ps.x <= 0.0f || ps.y <= 0.0f) return;
            const bool fit = aspectMode == AspectMode::FitInParent;
            // In a 200 by 100 parent at ratio 1, fitting follows the height and gives 100 by 100;
            // enveloping follows the width and gives 200 by 200.
            const bool widthBound = (ps.x / ps.y < aspectRatio) == fit;
            const glm::vec2 want = widthBound ? glm::vec2(ps.x, ps.x / aspectRatio) : glm::vec2(ps.y * aspectRatio, ps.y);
            rt->SetAnchorMin({0.0f, 0.0f});
            rt->SetAnchorMax({1.0f, 1.0f});
            // Anchors stretched over the parent make the size delta a difference from the parent's
            // size.
            rt->SetSizeDelta(want - ps);
            rt->SetAnchoredPosition({0.0f, 0.0f});
            break;
        }
        case AspectMode::None: break;
    }
}

}  // namespace sw
