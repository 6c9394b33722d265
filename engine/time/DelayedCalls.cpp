#include "engine/time/DelayedCalls.h"

#include <algorithm>

namespace sw {

void DelayedCalls::Schedule(ObjectId owner, const Operation* op, double due) {
    Call c{due, nextSeq_++, owner, op};
    // Latest first: find the first call that comes before c and insert in front of it.
    auto it = std::find_if(calls_.begin(), calls_.end(), [&](const Call& x) {
        return x.due < c.due || (x.due == c.due && x.seq < c.seq);
    });
    calls_.insert(it, c);
}

void DelayedCalls::Cancel(ObjectId owner, const Operation* op) {
    std::erase_if(calls_, [&](const Call& c) { return c.owner == owner && (!op || c.op == op); });
}

bool DelayedCalls::IsPending(ObjectId owner, const Operation* op) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const Call& c) { return c.owner == owner && (!op || c.op == op); });
}

}  // namespace sw
