#pragma once
// The id of a live object: a slot of the object table and that slot's generation, which
// rises when its object dies, so an id taken earlier finds nothing instead of another
// object. The one type every module shares, below core and time alike.
#include <cstdint>

namespace sw {

struct ObjectId {
    uint32_t index = 0;  // 0 is "none"
    uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
    explicit operator bool() const { return index != 0; }
};

}  // namespace sw
