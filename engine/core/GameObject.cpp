/*
 * Keeps an object's components in the order they were attached and passes activation on to the
 * World, which is also told of each new component.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace sw {

GameObject::GameObject(World& world, std::string name, int scene)
    : world_(&world), name_(std::move(name)), scene_(scene) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool value) { world_->SetActive(*this, value); }

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner must be set before the world is told, since the component's world() and
    // transform() dereference it.
    raw->owner_ = this;
    components_.push_back(std::move(c));
    if (transform_ && transform_->holdsLayout_) world_->NoteHierarchyChange(*transform_);
    world_->ComponentAttached(*this, *raw);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.addTo) throw GameError("type " + type.name + " cannot be added to an object");
    return type.addTo(*this);
}

Component* GameObject::FindComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (const TypeInfo* t = c->GetTypeInfo(); t && t->IsA(type)) return c.get();
    return nullptr;
}

}  // namespace sw
