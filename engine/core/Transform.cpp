/*
 * Treats the local pose as the source and derives the world matrix lazily, going up the parents
 * only as far as the caches are dirty. World-space setters convert into the parent's space and end
 * in the local setters, which mark the caches and notify the world. SetParent keeps child lists,
 * scene roots and scene numbers in step with the tree.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace sw {

SW_DEFINE_TYPE(Transform)

glm::vec3 Transform::localEulerAngles() const { return glm::degrees(glm::eulerAngles(localRotation_)); }
void Transform::SetLocalEulerAngles(const glm::vec3& d) { SetLocalRotation(glm::quat(glm::radians(d))); }

const glm::mat4& Transform::localToWorldMatrix() const {
    if (dirty_) {
        glm::mat4 m = glm::mat4_cast(localRotation_);
        m[0] *= localScale_.x;
        m[1] *= localScale_.y;
        m[2] *= localScale_.z;
        m[3] = glm::vec4(localPosition_, 1.0f);
        // The parent is brought up to date first, so a clean transform never sits below a dirty
        // one; MarkDirty's early stop relies on that. The stamp counts recomputations, so two
        // moves before one read raise it by one.
        world_ = parent_ ? parent_->localToWorldMatrix() * m : m;
        dirty_ = false;
        ++worldStamp_;
    }
    return world_;
}

glm::vec3 Transform::position() const { return glm::vec3(localToWorldMatrix()[3]); }

glm::quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

// Multiplies per axis and ignores rotation, so it is only approximate when a rotated child sits
// under an unevenly scaled parent.
glm::vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::SetPosition(const glm::vec3& p) {
    SetLocalPosition(parent_ ? glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(p, 1.0f)) : p);
}

void Transform::SetRotation(const glm::quat& q) {
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

glm::vec3 Transform::eulerAngles() const { return glm::degrees(glm::eulerAngles(rotation())); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}

// Directions shorter than about 1e-6 are ignored, as they can't be normalized. Close to vertical,
// world up is nearly parallel to the direction and can't fix the roll, so a z axis stands in:
// facing (0, 1, 0) uses up (0, 0, -1), as if pitched up from +z.
void Transform::SetForward(const glm::vec3& direction) {
    if (glm::dot(direction, direction) < 1e-12f) return;
    glm::vec3 f = glm::normalize(direction);
    glm::vec3 up(0, 1, 0);
    if (std::abs(glm::dot(f, up)) > 0.9999f) up = glm::vec3(0, 0, f.y > 0 ? -1.0f : 1.0f);
    SetRotation(glm::quatLookAtLH(f, up));
}

// Takes the shortest turn from +y, so any earlier heading is lost.
void Transform::SetUp(const glm::vec3& direction) {
    if (glm::dot(direction, direction) < 1e-12f) return;
    glm::quat q = glm::rotation(glm::vec3(0, 1, 0), glm::normalize(direction));
    SetRotation(q);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

void Transform::NoteLayoutChange() { gameObject().world().NoteLayoutChange(*this); }

void Transform::NoteMoved() { gameObject().world().NoteMoved(*this); }

void Transform::JoinLayout(Component& rect) {
    layoutRect_ = &rect;
    inLayout_ = true;
    // A flagged transform has all its ancestors flagged, so the climb can stop at the first one
    // found.
    for (Transform* t = this; t && !t->holdsLayout_; t = t->parent_) t->holdsLayout_ = true;
    gameObject().world().NoteHierarchyChange(*this);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // Starts at newParent itself, so parenting to itself is refused too, and throws before
    // anything has been changed.
    for (Transform* p = newParent; p; p = p->parent_)
        if (p == this) throw GameError("cannot parent " + Path() + " under its own descendant");
    GameObject& go = gameObject();
    World& w = go.world();
    // The world pose must be read while the old parent is still linked. Reading it also cleans the
    // cache, so MarkDirty below isn't cut short.
    const glm::vec3 wp = position();
    const glm::quat wr = rotation();
    const glm::vec3 ws = lossyScale();
    w.DetachFromParentOrRoots(go);
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(this);
        if (holdsLayout_)
            for (Transform* t = newParent; t && !t->holdsLayout_; t = t->parent_) t->holdsLayout_ = true;
        const int scene = newParent->gameObject().scene_;
        if (go.scene_ != scene) {
            std::vector<GameObject*> tree;
            w.CollectTree(go, tree);
            for (GameObject* g : tree) g->scene_ = scene;
        }
    } else {
        if (SceneInfo* s = w.SceneByHandle(go.scene_)) s->roots.push_back(&go);
    }
    if (holdsLayout_) w.NoteLayoutChange(*this);
    MarkDirty();
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        // Divides out the parent's scale: world 6 under a parent of 2 gives local 3. A zero parent
        // axis takes the world value as it is, avoiding a division by zero.
        SetLocalScale(glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                ps.z != 0 ? ws.z / ps.z : ws.z));
    }
    w.Propagate(go);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        World& w = gameObject().world();
        if (SceneInfo* s = w.SceneByHandle(gameObject().scene_)) {
            auto it = std::find(s->roots.begin(), s->roots.end(), &gameObject());
            return it == s->roots.end() ? 0 : static_cast<int>(it - s->roots.begin());
        }
        return 0;
    }
    auto& c = parent_->children_;
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& c = parent_->children_;
    c.erase(std::find(c.begin(), c.end(), this));
    // Clamped after removal, so the size counts only the other siblings: with three children,
    // index 5 becomes 2, the last place.
    index = std::clamp(index, 0, static_cast<int>(c.size()));
    c.insert(c.begin() + index, this);
    if (holdsLayout_) gameObject().world().NoteUiElementsChange(*this);
}

// Matches direct children one name at a time, and the first of equal names wins without trying the
// others if the rest of the path fails there. An empty path gives this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

std::string Transform::Path() const {
    std::string p = gameObject().name();
    for (const Transform* t = parent_; t; t = t->parent_) p = t->gameObject().name() + "/" + p;
    return p;
}

}  // namespace sw
