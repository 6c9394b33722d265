#include "engine/ui/LayoutGroup.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace sw {

SW_DEFINE_TYPE(LayoutGroup)
SW_DEFINE_TYPE(HorizontalLayoutGroup)
SW_DEFINE_TYPE(VerticalLayoutGroup)

namespace {
// How far along the spare room a child sits: x from the left, y from the top.
glm::vec2 AlignmentFactors(TextAnchor a) {
    const int i = static_cast<int>(a);
    return {float(i % 3) * 0.5f, float(i / 3) * 0.5f};
}

// The size a controlled child asks for: an image's sprite size, else nothing.
glm::vec2 PreferredSize(const GameObject& go) {
    if (auto* img = go.GetComponent<UiImage>(); img && img->sprite) return glm::vec2(img->sprite->size());
    return glm::vec2(0.0f);
}
}  // namespace

void LayoutGroup::Arrange() {
    RectTransform* self = gameObject().GetComponent<RectTransform>();
    if (!self) return;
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
        if (auto* rt = t->gameObject().GetComponent<RectTransform>()) {
            glm::vec2 size = rt->rect().size();
            const glm::vec2 preferred = PreferredSize(t->gameObject());
            for (int axis = 0; axis < 2; ++axis)
                if (control[axis]) size[axis] = preferred[axis];
            children.push_back({rt, size});
        }
    }
    if (children.empty()) return;

    const float n = float(children.size());
    float total = spacing * (n - 1.0f);
    for (const Child& ch : children) total += ch.size[a];
    const float spare = inner[a] - total;
    const float perChild = expand[a] && spare > 0.0f ? spare / n : 0.0f;
    // Without expansion the whole row moves by the alignment; with it, each child moves
    // inside its own share.
    float cursor = perChild > 0.0f ? 0.0f : spare * align[a];

    for (Child& ch : children) {
        const float cell = ch.size[a] + perChild;
        if (control[a]) ch.size[a] = cell;
        if (control[c] && expand[c]) ch.size[c] = inner[c];
        glm::vec2 pos;  // of the child's top-left corner from the inner top-left, y down
        pos[a] = cursor + (cell - ch.size[a]) * align[a];
        pos[c] = (inner[c] - ch.size[c]) * align[c];
        cursor += cell + spacing;

        RectTransform& rt = *ch.rt;
        const glm::vec2 pivot = rt.pivot();
        rt.SetAnchorMin({0.0f, 1.0f});
        rt.SetAnchorMax({0.0f, 1.0f});
        rt.SetSizeDelta(ch.size);
        rt.SetAnchoredPosition({padding.left + pos.x + pivot.x * ch.size.x,
                                -(padding.top + pos.y) - (1.0f - pivot.y) * ch.size.y});
    }
}

}  // namespace sw
