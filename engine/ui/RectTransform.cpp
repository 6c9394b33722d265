#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RatioFitter.h"

namespace sw {

SW_DEFINE_TYPE(RectTransform)

namespace {
RectTransform* ParentRectTransform(RectTransform& rt) { return rt.links().parent; }
}  // namespace

const RectTransform::Links& RectTransform::links() {
    // Joining, like any change of the tree, raises the stamp, so an unchanged stamp means
    // this rect is still the one its Transform lays out.
    if (links_.stamp == world().hierarchyStamp()) return links_;
    Transform& t = transform();
    if (t.layoutRect() != this) t.JoinLayout(*this);
    links_.stamp = world().hierarchyStamp();
    Transform* p = t.parent();
    links_.parent = p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
    links_.rootCanvas = Canvas::RootOn(gameObject());
    links_.fitter = gameObject().GetComponent<AspectRatioFitter>();
    links_.group = gameObject().GetComponent<LayoutGroup>();
    return links_;
}

void RectTransform::OnEnable() {
    links();
    world().NoteUiElementsChange(transform());
}

void RectTransform::OnDisable() { world().NoteUiElementsChange(transform()); }

RectTransform& RectTransform::Settled() {
    if (settling_) return *this;
    settling_ = true;
    if (authoredOffsetMin_.set || authoredOffsetMax_.set) {
        // Authored offsets override the authored size and position; a corner not given
        // stays where those put it.
        const glm::vec2 lo0 = anchoredPosition_ - sizeDelta_ * pivot_;
        const glm::vec2 lo = authoredOffsetMin_.set ? authoredOffsetMin_.value : lo0;
        const glm::vec2 hi = authoredOffsetMax_.set ? authoredOffsetMax_.value : lo0 + sizeDelta_;
        sizeDelta_ = hi - lo;
        anchoredPosition_ = lo + sizeDelta_ * pivot_;
        authoredOffsetMin_.set = authoredOffsetMax_.set = false;
        world().NoteRectResize();
    }
    // Code moved the Transform since this rect last wrote it: the move becomes the new
    // anchored position.
    if (written_ && ParentRectTransform(*this)) {
        const glm::vec3 local = transform().localPosition();
        if (local.x != writtenPosition_.x || local.y != writtenPosition_.y) {
            const glm::vec2 ps = ParentSize();
            anchoredPosition_ = glm::vec2(local) - AnchorReference(ps, ParentRect());
            writtenPosition_ = glm::vec2(local);
        }
    }
    settling_ = false;
    return *this;
}

glm::vec2 RectTransform::offsetMin() {
    Settled();
    return anchoredPosition_ - sizeDelta_ * pivot_;
}

glm::vec2 RectTransform::offsetMax() {
    Settled();
    return anchoredPosition_ + sizeDelta_ * (glm::vec2(1.0f) - pivot_);
}

void RectTransform::SetShape(glm::vec2& field, glm::vec2 v) {
    if (field == v) return;
    field = v;
    world().NoteRectResize();
}

void RectTransform::SetAnchorMin(glm::vec2 v) {
    SetShape(Settled().anchorMin_, v);
    WriteTransform();
}

void RectTransform::SetAnchorMax(glm::vec2 v) {
    SetShape(Settled().anchorMax_, v);
    WriteTransform();
}

void RectTransform::SetPivot(glm::vec2 v) {
    SetShape(Settled().pivot_, v);
    WriteTransform();
}

void RectTransform::SetSizeDelta(glm::vec2 v) {
    SetShape(Settled().sizeDelta_, v);
    WriteTransform();
}

void RectTransform::SetAnchoredPosition(glm::vec2 v) {
    Settled().anchoredPosition_ = v;
    WriteTransform();
}

void RectTransform::SetOffsetMin(glm::vec2 v) {
    const glm::vec2 hi = offsetMax();
    SetShape(sizeDelta_, hi - v);
    anchoredPosition_ = v + sizeDelta_ * pivot_;
    WriteTransform();
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
    const glm::vec2 lo = offsetMin();
    SetShape(sizeDelta_, v - lo);
    anchoredPosition_ = lo + sizeDelta_ * pivot_;
    WriteTransform();
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    Settled();
    const glm::vec2 ps = ParentSize();
    glm::vec2 delta = sizeDelta_;
    delta[axis] = size - ps[axis] * (anchorMax_[axis] - anchorMin_[axis]);
    SetShape(sizeDelta_, delta);
    WriteTransform();
}

glm::vec2 RectTransform::ParentSize() {
    if (RectTransform* p = ParentRectTransform(*this)) return p->rect().size();
    return glm::vec2(0.0f);
}

Rect RectTransform::ParentRect() {
    if (RectTransform* p = ParentRectTransform(*this)) return p->rect();
    return Rect{};
}

glm::vec2 RectTransform::AnchorReference(glm::vec2 parentSize, const Rect& parentRect) const {
    const glm::vec2 aMin = parentRect.min() + parentSize * anchorMin_;
    const glm::vec2 aMax = parentRect.min() + parentSize * anchorMax_;
    return aMin + (aMax - aMin) * pivot_;
}

Rect RectTransform::rect() {
    // Only authored offsets, applied once, change the size as the rect settles; a moved
    // Transform changes the anchored position, which the rectangle does not depend on.
    if (authoredOffsetMin_.set || authoredOffsetMax_.set) Settled();
    const uint64_t stamp = world().rectStamp();
    if (rectStamp_ == stamp) return rect_;
    glm::vec2 size;
    if (Canvas* c = links().rootCanvas; c && c->renderMode == CanvasRenderMode::ScreenSpaceOverlay)
        size = c->Size();
    else
        size = ParentSize() * (anchorMax_ - anchorMin_) + sizeDelta_;
    rect_ = Rect{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    rectStamp_ = world().rectStamp();  // links() may have raised it by joining the layout
    return rect_;
}

glm::vec2 RectTransform::LaidOutPosition() {
    const Rect pr = ParentRect();
    return AnchorReference(pr.size(), pr) + anchoredPosition_;
}

void RectTransform::WriteTransform() {
    // Only a rect inside another rect is placed by layout; a canvas root is placed by its
    // canvas, and a world-space root by its own Transform.
    // A change of size or anchors moves what lies inside even when this rect stays put.
    world().NoteLayoutChange(transform());
    if (!ParentRectTransform(*this) || links().rootCanvas) return;
    const glm::vec2 p = LaidOutPosition();
    Transform& t = transform();
    const glm::vec3 local = t.localPosition();
    if (local.x != p.x || local.y != p.y) t.SetLocalPosition({p.x, p.y, local.z});
    written_ = true;
    writtenPosition_ = p;
}

void RectTransform::Awake() {
    // From creation on, the Transform holds what the rect says, so any later difference
    // is a move made by code.
    ApplyLayout();
}

void RectTransform::ApplyLayout() {
    Settled();
    WriteTransform();
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() {
    const Rect r = rect();
    const glm::mat4 m = transform().localToWorldMatrix();
    auto at = [&](float x, float y) { return glm::vec3(m * glm::vec4(x, y, 0.0f, 1.0f)); };
    return {at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height), at(r.x + r.width, r.y)};
}

}  // namespace sw
