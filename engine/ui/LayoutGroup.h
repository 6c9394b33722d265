#pragma once
// Arranges the active children of a rect in a row or a column, like a flex box without
// wrapping. A child keeps its own size on an axis the group does not control; with
// force-expand the spare room is shared out as equal extra space per child.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"

namespace sw {

class RectTransform;
class SpriteAsset;
class UiImage;

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
    static void Describe(Schema<RectOffset>& s) {
        s.Field("left", &RectOffset::left)
            .Field("right", &RectOffset::right)
            .Field("top", &RectOffset::top)
            .Field("bottom", &RectOffset::bottom);
    }
};

class LayoutGroup : public Behaviour {
    SW_TYPE(LayoutGroup)
public:
    float spacing = 0.0f;
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;

    // Places the children now (the UI system calls this before each layout and draw).
    void Arrange();
    // Whether a plain field this group reads changed since the last Arrange: its own
    // settings, or the sprite of a child it sizes from its sprite.
    bool ChangedSinceArrange() const;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(Schema<LayoutGroup>& s) {
        s.Field("spacing", &LayoutGroup::spacing)
            .Field("padding", &LayoutGroup::padding)
            .Field("childAlignment", &LayoutGroup::childAlignment)
            .Field("childControlWidth", &LayoutGroup::childControlWidth)
            .Field("childControlHeight", &LayoutGroup::childControlHeight)
            .Field("childForceExpandWidth", &LayoutGroup::childForceExpandWidth)
            .Field("childForceExpandHeight", &LayoutGroup::childForceExpandHeight);
    }

protected:
    virtual int mainAxis() const { return 0; }  // 0: a row, 1: a column

private:
    struct Child {
        RectTransform* rt;
        glm::vec2 size;
        Ref<UiImage> image;                    // whose sprite sized the child, when controlled
        const SpriteAsset* sprite = nullptr;  // that sprite
    };
    std::vector<Child> children_;
    struct Settings {
        float spacing;
        RectOffset padding;
        TextAnchor childAlignment;
        bool control[2], expand[2];
        bool operator==(const Settings& o) const {
            return spacing == o.spacing && padding.left == o.padding.left && padding.right == o.padding.right &&
                   padding.top == o.padding.top && padding.bottom == o.padding.bottom &&
                   childAlignment == o.childAlignment && control[0] == o.control[0] && control[1] == o.control[1] &&
                   expand[0] == o.expand[0] && expand[1] == o.expand[1];
        }
    };
    Settings Current() const {
        return {spacing, padding, childAlignment, {childControlWidth, childControlHeight},
                {childForceExpandWidth, childForceExpandHeight}};
    }
    Settings arranged_{};
};

class HorizontalLayoutGroup : public LayoutGroup {
    SW_TYPE(HorizontalLayoutGroup)
public:
    static void Describe(Schema<HorizontalLayoutGroup>& s) { s.Base<LayoutGroup>(); }

protected:
    int mainAxis() const override { return 0; }
};

class VerticalLayoutGroup : public LayoutGroup {
    SW_TYPE(VerticalLayoutGroup)
public:
    static void Describe(Schema<VerticalLayoutGroup>& s) { s.Base<LayoutGroup>(); }

protected:
    int mainAxis() const override { return 1; }
};

}  // namespace sw
