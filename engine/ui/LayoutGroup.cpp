/*
 * Places the active child rects of a group one after another along a main axis and aligns them on
 * the other. Arrange first measures the children into children_, then writes each one's anchors,
 * size and anchored position. It also keeps the settings and sprites it used, which
 * ChangedSinceArrange compares with the present ones. A group is registered with the UiSystem
 * while enabled.
 */
#include "engine/ui/LayoutGroup.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace sw {

SW_DEFINE_TYPE(LayoutGroup)
SW_DEFINE_TYPE(HorizontalLayoutGroup)
SW_DEFINE_TYPE(VerticalLayoutGroup)

namespace {
// How far along the spare room a child sits: x from the left, y from the top.
glm::vec2 AlignmentFactors(TextAnchor a) {
    const int i = static_cast<int>(a);
    // The enum is read as a grid of three columns, row by row, so its order matters: value 5 is
    // column 2, row 1 and gives (1, 0.5).
    return {float(i % 3) * 0.5f, float(i / 3) * 0.5f};
}

// The size a controlled child asks for: an image's sprite size, else nothing.
glm::vec2 PreferredSize(const UiImage* img) {
    if (img && img->sprite) return glm::vec2(img->sprite->size());
    return glm::vec2(0.0f);
}

RectTransform* RectOf(GameObject& go) {
    if (Component* rect = go.transform().layoutRect()) return static_cast<RectTransform*>(rect);
    return go.GetComponent<RectTransform>();
}
}  // namespace

void LayoutGroup::OnEnable() {
    world().NoteLayoutChange(transform());
    if (auto* ui = world().Service<UiSystem>()) ui->AddGroup(*this);
}

void LayoutGroup::OnDisable() {
    world().NoteLayoutChange(transform());
    if (auto* ui = world().Service<UiSystem>()) ui->RemoveGroup(*this);
}

bool LayoutGroup::ChangedSinceArrange() const {
    if (!(Current() == arranged_)) return true;
    // Sprites set sizes only on a controlled axis.
    if (!childControlWidth && !childControlHeight) return false;
    for (const Child& ch : children_)
        if (const UiImage* img = ch.image.Get(); img && img->sprite.Get() != ch.sprite) return true;
    return false;
}

void LayoutGroup::Arrange() {
    RectTransform* self = RectOf(gameObject());
    if (!self) return;
    // Recorded before the return for no children, so an empty group does not keep reporting a
    // change.
    arranged_ = Current();
    const Rect r = self->rect();
    const int a = mainAxis(), c = 1 - a;
    const glm::vec2 inner(r.width - padding.left - padding.right, r.height - padding.top - padding.bottom);
    const bool control[2] = {childControlWidth, childControlHeight};
    const bool expand[2] = {childForceExpandWidth, childForceExpandHeight};
    const glm::vec2 align = AlignmentFactors(childAlignment);

    std::vector<Child>& children = children_;  // kept between calls: no allocation per layout
    children.clear();
    for (Transform* t : transform().children()) {
        if (!t->gameObject().activeSelf()) continue;
        if (auto* rt = RectOf(t->gameObject())) {
            glm::vec2 size = rt->rect().size();
            Child ch{rt, size, {}, nullptr};
            if (control[0] || control[1]) {
                UiImage* img = t->gameObject().GetComponent<UiImage>();
                const glm::vec2 preferred = PreferredSize(img);
                for (int axis = 0; axis < 2; ++axis)
                    if (control[axis]) ch.size[axis] = preferred[axis];
                ch.image = img;
                ch.sprite = img ? img->sprite.Get() : nullptr;
            }
            children.push_back(ch);
        }
    }
    if (children.empty()) return;

    const float n = float(children.size());
    float total = spacing * (n - 1.0f);
    for (const Child& ch : children) total += ch.size[a];
    const float spare = inner[a] - total;
    // With 300 inside and two children of 100 at spacing 20, spare is 80 and each share grows by
    // 40. Negative spare shrinks nothing: the row overflows, equally on both sides when centred.
    const float perChild = expand[a] && spare > 0.0f ? spare / n : 0.0f;
    // Without expansion the whole row moves by the alignment; with it, each child moves
    // inside its own share.
    float cursor = perChild > 0.0f ? 0.0f : spare * align[a];

    for (Child& ch : children) {
        const float cell = ch.size[a] + perChild;
        // A controlled child takes its whole share, which leaves alignment nothing to move on this
        // axis.
        if (control[a]) ch.size[a] = cell;
        if (control[c] && expand[c]) ch.size[c] = inner[c];
        glm::vec2 pos;  // of the child's top-left corner from the inner top-left, y down
        pos[a] = cursor + (cell - ch.size[a]) * align[a];
        pos[c] = (inner[c] - ch.size[c]) * align[c];
        cursor += cell + spacing;

        RectTransform& rt = *ch.rt;
        const glm::vec2 pivot = rt.pivot();
        // With both anchors on one point, the size delta is the size itself.
        rt.SetAnchorMin({0.0f, 1.0f});
        rt.SetAnchorMax({0.0f, 1.0f});
        rt.SetSizeDelta(ch.size);
        // This places the pivot, with y up from the parent's top-left corner: without padding, a
        // 100 by 40 first child with a centred pivot lands at (50, -20).
        rt.SetAnchoredPosition({padding.left + pos.x + pivot.x * ch.size.x,
                                -(padding.top + pos.y) - (1.0f - pivot.y) * ch.size.y});
    }
}

}  // namespace sw
