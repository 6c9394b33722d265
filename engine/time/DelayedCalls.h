#pragma once
// Calls of named operations after a delay. They run in order of due time, equal times
// in the order they were made, and are cancelled with their owner.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/ObjectId.h"

namespace sw {

struct Operation;

class DelayedCalls {
public:
    void Schedule(ObjectId owner, const Operation* op, double due);
    // Cancels the owner's pending calls of `op`, or all of its calls when op is null.
    void Cancel(ObjectId owner, const Operation* op);
    bool IsPending(ObjectId owner, const Operation* op) const;
    size_t PendingCount() const { return calls_.size(); }

    // Runs every call due at `now` that was made before this pass began.
    template <class Invoke>
    void RunDue(double now, Invoke&& invoke) {
        const uint64_t limit = nextSeq_;
        while (!calls_.empty()) {
            // calls_ is sorted by (due, seq) with the earliest at the back.
            size_t pick = SIZE_MAX;
            for (size_t i = calls_.size(); i-- > 0;) {
                if (calls_[i].due > now) break;
                if (calls_[i].seq < limit) {
                    pick = i;
                    break;
                }
            }
            if (pick == SIZE_MAX) return;
            Call c = calls_[pick];
            calls_.erase(calls_.begin() + static_cast<std::ptrdiff_t>(pick));
            invoke(c.owner, c.op);
        }
    }

private:
    struct Call {
        double due;
        uint64_t seq;
        ObjectId owner;
        const Operation* op;
    };
    std::vector<Call> calls_;  // sorted latest first, so the next due call is at the back
    uint64_t nextSeq_ = 0;
};

}  // namespace sw
