#pragma once
// A component belongs to exactly one GameObject, which owns it. Its type information
// (name, authored fields, named operations) comes from the type registry.
#include <string>

#include "engine/core/Object.h"

namespace sw {

class GameObject;
class Transform;
class TypeInfo;
class World;
template <class T>
class Schema;

class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    World& world() const;
    const std::string& name() const;
    virtual const TypeInfo* GetTypeInfo() const = 0;
    // "Root/Child/Object (TypeName)", for messages.
    std::string Label() const;

protected:
    Component() = default;

private:
    friend class GameObject;
    GameObject* owner_ = nullptr;
};

}  // namespace sw

// Declares the type hooks of a component or asset class; its schema is given by a static
// `Describe(sw::Schema<T>&)` that the registry calls once.
#define SW_TYPE(T)                                                            \
public:                                                                       \
    static constexpr const char* kTypeName = #T;                              \
    static const ::sw::TypeInfo& StaticType();                                \
    const ::sw::TypeInfo* GetTypeInfo() const override { return &StaticType(); } \
                                                                              \
private:

// Defines StaticType for a type declared with SW_TYPE (in its .cpp).
#define SW_DEFINE_TYPE(T) \
    const ::sw::TypeInfo& T::StaticType() { return ::sw::TypeRegistry::Instance().Ensure<T>(); }
