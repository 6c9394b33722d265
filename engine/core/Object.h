#pragma once
// Base of everything a handle can point at (objects, components, assets). Each live
// Object owns one slot of a process-wide table; a slot's generation rises when its
// object dies, so handles taken earlier read as empty instead of dangling.
#include <cstdint>
#include <string>

#include "engine/base/ObjectId.h"

namespace sw {

class Object {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return id_; }
    // The object behind an id, or null once that object is gone.
    static Object* Resolve(ObjectId id);

protected:
    Object();

private:
    ObjectId id_;
};

}  // namespace sw
