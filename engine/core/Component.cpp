/*
 * Reaches transform, world and name through owner_, which is null until GameObject::Attach sets
 * it, so a component's constructor must not use them or Label.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace sw {

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }
const std::string& Component::name() const { return owner_->name(); }

std::string Component::Label() const {
    const TypeInfo* t = GetTypeInfo();
    return owner_->transform().Path() + " (" + (t ? t->name : "?") + ")";
}

}  // namespace sw
