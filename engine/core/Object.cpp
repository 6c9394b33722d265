/*
 * Hands out ids from a slot table whose freed slots form a linked list, reused last freed first,
 * with index 0 ending the list.
 */
#include "engine/core/Object.h"

#include <vector>

namespace sw {
namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
};
struct SlotTable {
    std::vector<Slot> slots{1};  // slot 0 stays empty: index 0 means none
    uint32_t freeHead = 0;
};
SlotTable& Table() {
    static SlotTable t;
    return t;
}
}  // namespace

Object::Object() {
    SlotTable& t = Table();
    uint32_t index;
    if (t.freeHead != 0) {
        index = t.freeHead;
        t.freeHead = t.slots[index].nextFree;
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    // Taken only after the table has grown, since growth may move the slots.
    Slot& s = t.slots[index];
    s.object = this;
    s.nextFree = 0;
    id_ = {index, s.generation};
}

Object::~Object() {
    SlotTable& t = Table();
    Slot& s = t.slots[id_.index];
    s.object = nullptr;
    // Outdates old ids before the slot is reused: after {5, 1} dies, the next owner gets {5, 2},
    // and resolving {5, 1} gives null.
    ++s.generation;
    s.nextFree = t.freeHead;
    t.freeHead = id_.index;
}

Object* Object::Resolve(ObjectId id) {
    const SlotTable& t = Table();
    if (id.index == 0 || id.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}


}  // namespace sw
