#pragma once
// Local pose (position, rotation, scale), a parent and ordered children. World poses are
// derived on demand from the chain of parents.
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace sw {

// One of the lists of moved Transforms the world keeps, each for a service that mirrors
// poses: the service subscribes once (World::SubscribeMoves) and watches the Transforms
// it mirrors with the list it got, so core names none of its consumers.
struct MoveList {
    uint8_t index = 0;
    static constexpr size_t kMax = 8;  // one bit each in a Transform
};

class Transform : public Component {
    SW_TYPE(Transform)
public:
    Transform() = default;

    // Local pose.
    glm::vec3 localPosition() const { return localPosition_; }
    glm::quat localRotation() const { return localRotation_; }
    glm::vec3 localScale() const { return localScale_; }
    void SetLocalPosition(const glm::vec3& p) {
        localPosition_ = p;
        MarkDirty();
        if (inLayout_) NoteLayoutChange();
    }
    void SetLocalRotation(const glm::quat& q) {
        localRotation_ = glm::normalize(q);
        MarkDirty();
    }
    void SetLocalScale(const glm::vec3& s) {
        localScale_ = s;
        MarkDirty();
    }
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    // World pose.
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const;
    const glm::mat4& localToWorldMatrix() const;
    // Rises every time the world pose is recomputed after a change: a cheap test for
    // "has this moved since I last looked". Reading it also rearms WatchMoves.
    uint32_t worldStamp() const {
        localToWorldMatrix();
        return worldStamp_;
    }
    glm::mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    // Turns the object so that its forward axis points along `direction`.
    void SetForward(const glm::vec3& direction);
    void SetUp(const glm::vec3& direction);
    void Translate(const glm::vec3& worldDelta) { SetPosition(position() + worldDelta); }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    Transform* root();
    // worldPositionStays keeps the world pose (local values are recomputed); otherwise
    // the local values are kept and the world pose follows the new parent.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Transform* GetChild(size_t i) const { return children_.at(i); }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // Finds a descendant by a path of names ("A/B/C"), or null.
    Transform* Find(std::string_view path) const;
    // Path of names from the root, "Root/Child".
    std::string Path() const;

    // From now on, the first change of this Transform's world pose after the pose was
    // last computed lists it in the world's moved transforms of `list`
    // (World::TakeMoved), so a service that mirrors poses visits only what moved. The
    // service reads the pose of what it takes, which rearms the watch.
    void WatchMoves(MoveList list) { watched_ |= uint8_t(1u << list.index); }
    // Moves are no longer listed in `list` (the service has nothing left to mirror here).
    void UnwatchMoves(MoveList list) { watched_ &= uint8_t(~(1u << list.index)); }

    // UI layout. A rect component joins its Transform to the layout: from then on its
    // moves, and changes of the tree around it (parents, siblings, components), rise the
    // world's layout stamps. `rect` is what layoutRect() returns until LeaveLayout.
    void JoinLayout(Component& rect);
    Component* layoutRect() const { return layoutRect_.Get(); }
    // This Transform or one below it has joined a layout.
    bool holdsLayout() const { return holdsLayout_; }

    static void Describe(Schema<Transform>&) {}

private:
    friend class GameObject;
    friend class World;
    // The world matrix is cached; a change marks this transform and every descendant
    // (a dirty transform's descendants are always dirty too, so the walk stops early).
    void MarkDirty() {
        if (dirty_) return;
        dirty_ = true;
        if (watched_) NoteMoved();
        for (Transform* c : children_) c->MarkDirty();
    }
    void NoteMoved();
    void NoteLayoutChange();
    mutable glm::mat4 world_{1.0f};
    mutable bool dirty_ = true;
    mutable uint32_t worldStamp_ = 0;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Ref<Component> layoutRect_;
    bool inLayout_ = false;     // a rect has joined: moves are noted
    uint8_t watched_ = 0;       // bit per MoveList: moves are listed in the world
    uint8_t listed_ = 0;        // bit per MoveList: it is on that list now
    bool layoutListed_ = false; // on the world's list of layout changes
    bool holdsLayout_ = false;  // set for good once a layout is at or below it
};

}  // namespace sw
