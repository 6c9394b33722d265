#pragma once
// A scene object: name, tag, own active flag, a transform and an ordered list of
// components. The World owns every GameObject; everything else refers to it by Ref.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace sw {

class Behaviour;
class TypeInfo;

class GameObject : public Object {
public:
    static constexpr const char* kTypeName = "GameObject";
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Runs the enable or disable hooks of this object and of every descendant whose
    // state changes, before returning.
    void SetActive(bool value);

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }
    World& world() const { return *world_; }
    // Scene this object belongs to; -1 for templates, -2 for objects kept across loads.
    int scene() const { return scene_; }
    bool isTemplate() const { return scene_ == kTemplateScene; }
    // Objects are numbered as they are made; a walk over the scene (FindObjectsOfType)
    // meets them in this order, so lists kept in another order can break ties with it.
    uint64_t sequence() const { return sequence_; }
    static constexpr int kTemplateScene = -1;
    static constexpr int kPersistentScene = -2;

    // Components.
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponent(const TypeInfo& type);
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* FindComponent(const TypeInfo& type) const;

private:
    friend class World;
    friend class Transform;
    GameObject(World& world, std::string name, int scene);
    void Attach(std::unique_ptr<Component> c);

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int scene_;
    uint64_t sequence_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool pendingDestroy_ = false;
    bool building_ = false;  // hooks wait until the object tree is complete
    bool dying_ = false;     // being torn down: counts as inactive
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* c : transform_->children())
        if (T* t = c->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (Transform* c : transform_->children()) c->gameObject().GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

}  // namespace sw
