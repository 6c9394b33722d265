#pragma once
// A rectangle placed inside its parent's rectangle by anchors, offsets and a pivot. It
// sits beside the object's Transform: layout writes the Transform's local position (the
// pivot point), and a Transform moved by code is adopted back into the rectangle the next
// time the rectangle is read or laid out, so game code may move UI objects either way.
#include <array>
#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"

namespace sw {

class AspectRatioFitter;
class Canvas;
class LayoutGroup;

// Axis-aligned rectangle: corner (x, y) is the minimum, y up.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

// A vec2 that remembers whether content gave it (offsets are applied over the size and
// position only when authored).
struct AuthoredVec2 {
    glm::vec2 value{0.0f};
    bool set = false;
};
template <>
struct FieldTraits<AuthoredVec2> {
    static void Read(const nlohmann::json& j, AuthoredVec2& v, ReadContext& c) {
        ReadFloats<2>(j, v.value, c, "[x, y]");
        v.set = true;
    }
    static void Copy(const AuthoredVec2& a, AuthoredVec2& b, const CloneMap&) { b = a; }
};

class RectTransform : public Behaviour {
    SW_TYPE(RectTransform)
public:
    glm::vec2 anchorMin() { return Settled().anchorMin_; }
    glm::vec2 anchorMax() { return Settled().anchorMax_; }
    glm::vec2 pivot() { return Settled().pivot_; }
    glm::vec2 sizeDelta() { return Settled().sizeDelta_; }
    glm::vec2 anchoredPosition() { return Settled().anchoredPosition_; }
    // offsetMin = anchoredPosition - sizeDelta * pivot; offsetMax = offsetMin + sizeDelta.
    glm::vec2 offsetMin();
    glm::vec2 offsetMax();

    // Each setter keeps what the others mean (a new pivot or anchor keeps the
    // anchored position and size delta) and moves the Transform at once.
    void SetAnchorMin(glm::vec2 v);
    void SetAnchorMax(glm::vec2 v);
    void SetPivot(glm::vec2 v);
    void SetSizeDelta(glm::vec2 v);
    void SetAnchoredPosition(glm::vec2 v);
    // Keeps the opposite corner.
    void SetOffsetMin(glm::vec2 v);
    void SetOffsetMax(glm::vec2 v);
    // Sets the size along one axis (0 x, 1 y) relative to the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);

    // The rectangle in the object's own local space (the pivot is the origin). Kept until
    // the world's rect stamp rises, as layout, raycasts and drawing ask for it many times.
    Rect rect();
    // Corners in world space: bottom-left, top-left, top-right, bottom-right. For a
    // screen-space overlay these are screen pixels with the origin at the bottom left.
    std::array<glm::vec3, 4> GetWorldCorners();
    // Writes the Transform's local position from the rectangle (the UI system does this
    // every layout; code rarely needs to).
    void ApplyLayout();

    // The components layout reads around this rect, looked up once and kept until the
    // tree around it changes shape (the world's hierarchy stamp).
    struct Links {
        uint64_t stamp = 0;
        RectTransform* parent = nullptr;      // the parent object's rect
        Canvas* rootCanvas = nullptr;         // this object's canvas when no canvas is above it
        AspectRatioFitter* fitter = nullptr;  // on this object
        LayoutGroup* group = nullptr;         // on this object
    };
    const Links& links();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(Schema<RectTransform>& s) {
        s.Field("anchorMin", &RectTransform::anchorMin_)
            .Field("anchorMax", &RectTransform::anchorMax_)
            .Field("pivot", &RectTransform::pivot_)
            .Field("sizeDelta", &RectTransform::sizeDelta_)
            .Field("anchoredPosition", &RectTransform::anchoredPosition_)
            .Field("offsetMin", &RectTransform::authoredOffsetMin_)
            .Field("offsetMax", &RectTransform::authoredOffsetMax_);
    }

private:
    // Applies authored offsets once, then adopts a Transform moved by code.
    RectTransform& Settled();
    // Size of the rectangle this one is anchored in (the parent's, or the canvas's).
    glm::vec2 ParentSize();
    // The parent-space point the anchored position is measured from.
    glm::vec2 AnchorReference(glm::vec2 parentSize, const Rect& parentRect) const;
    Rect ParentRect();
    glm::vec2 LaidOutPosition();
    void WriteTransform();
    // Sets one of the fields rect() reads, telling the world when its value changes.
    void SetShape(glm::vec2& field, glm::vec2 v);

    glm::vec2 anchorMin_{0.5f};
    glm::vec2 anchorMax_{0.5f};
    glm::vec2 pivot_{0.5f};
    glm::vec2 sizeDelta_{100.0f};
    glm::vec2 anchoredPosition_{0.0f};
    AuthoredVec2 authoredOffsetMin_, authoredOffsetMax_;

    bool written_ = false;           // the Transform holds a position this rect wrote
    glm::vec2 writtenPosition_{0.0f};  // that position (local x, y)
    bool settling_ = false;
    Links links_;
    uint64_t rectStamp_ = 0;  // the world's rect stamp when rect_ was worked out
    Rect rect_;
};

}  // namespace sw
