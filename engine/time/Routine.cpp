/*
 * Runs coroutines out of reusable slots in records_. Start links a slot into its owner's list and
 * steps it at once; Step resumes the coroutine, then either finishes it or parks an entry in a
 * wait list that ResumeFrame or ResumeEndOfFrame later drains. Slot 0 is a placeholder, so 0 means
 * "none" in links and handles. Finish bumps the slot's generation, so entries and handles left
 * over from an ended routine are recognised as stale and need not be searched for.
 */
#include "engine/time/Routine.h"

namespace sw {

RoutineScheduler::~RoutineScheduler() {
    for (Record& r : records_)
        if (r.live && r.h) r.h.destroy();
}

RoutineHandle RoutineScheduler::Start(Routine routine, ObjectId owner, uint32_t* ownerHead) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    uint32_t slot;
    if (freeHead_) {
        slot = freeHead_;
        freeHead_ = records_[slot].nextFree;
    } else {
        slot = static_cast<uint32_t>(records_.size());
        records_.emplace_back();
    }
    Record& r = records_[slot];
    r.h = h;
    r.owner = owner;
    r.ownerHead = ownerHead;
    r.live = true;
    r.stopped = false;
    r.running = false;
    r.prev = 0;
    r.next = ownerHead ? *ownerHead : 0;
    if (ownerHead) {
        if (*ownerHead) records_[*ownerHead].prev = slot;
        *ownerHead = slot;
    }
    h.promise().scheduler = this;
    ++active_;
    // Made before the step: a routine that ends within it bumps the generation, so this handle
    // then reads as finished. The step may also grow records_ and leave r dangling.
    RoutineHandle handle{slot, r.generation};
    Step(slot);
    return handle;
}

// A routine stopped during its own step is still live until that step returns, but already counts
// as finished here.
bool RoutineScheduler::Valid(const Entry& e) const {
    const Record& r = records_[e.slot];
    return r.live && r.generation == e.generation && !r.stopped;
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    return h.slot && h.slot < records_.size() && Valid({h.slot, h.generation});
}

void RoutineScheduler::Step(uint32_t slot) {
    Record* r = &records_[slot];
    Routine::Handle h = r->h;
    h.promise().wait = RoutineWait::None;
    r->running = true;
    h.resume();
    r = &records_[slot];  // records_ may have grown while the step ran
    r->running = false;
    if (h.promise().error) {
        // Copied out before Finish, which destroys the promise holding the error.
        std::exception_ptr e = h.promise().error;
        ObjectId owner = r->owner;
        Finish(slot);
        if (onError_) onError_(owner, e);
        return;
    }
    if (r->stopped || h.done()) {
        Finish(slot);
        return;
    }
    Park(slot);
}

void RoutineScheduler::Park(uint32_t slot) {
    Record& r = records_[slot];
    Entry e{slot, r.generation};
    if (r.h.promise().wait == RoutineWait::EndOfFrame)
        endOfFrame_.push_back(e);
    else
        waiting_.push_back(e);
}

void RoutineScheduler::Finish(uint32_t slot) {
    Record& r = records_[slot];
    if (r.ownerHead) {
        if (r.prev)
            records_[r.prev].next = r.next;
        else
            *r.ownerHead = r.next;
        if (r.next) records_[r.next].prev = r.prev;
    }
    Routine::Handle h = r.h;
    r.h = {};
    r.live = false;
    r.ownerHead = nullptr;
    ++r.generation;
    r.nextFree = freeHead_;
    freeHead_ = slot;
    --active_;
    // Destroyed last, because destructors of the routine's locals run here and may start another
    // routine, which can take this slot or move records_; r must not be used afterwards.
    if (h) h.destroy();
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!IsRunning(handle)) return;
    Record& r = records_[handle.slot];
    if (r.running) {
        r.stopped = true;  // destroyed when the step that stopped it returns
        return;
    }
    Finish(handle.slot);
}

void RoutineScheduler::StopAll(uint32_t* ownerHead) {
    if (!ownerHead) return;
    uint32_t s = *ownerHead;
    while (s) {
        uint32_t next = records_[s].next;
        if (records_[s].running)
            records_[s].stopped = true;
        else
            Finish(s);
        s = next;
    }
}

void RoutineScheduler::ResumeFrame() {
    scratch_.clear();
    // Routines that wait again during this pass are parked in the emptied waiting_, so a loop over
    // NextFrame advances one step per pass.
    scratch_.swap(waiting_);
    const double now = *clock_;
    for (size_t i = 0; i < scratch_.size(); ++i) {
        Entry e = scratch_[i];
        if (!Valid(e)) continue;
        RoutinePromise& p = records_[e.slot].h.promise();
        bool ready = true;
        if (p.wait == RoutineWait::Seconds)
            ready = now >= p.wakeTime;
        else if (p.wait == RoutineWait::Until) {
            try {
                ready = p.predicate(p.predicateState);
            } catch (...) {
                ObjectId owner = records_[e.slot].owner;
                Finish(e.slot);
                if (onError_) onError_(owner, std::current_exception());
                continue;
            }
        }
        if (ready)
            Step(e.slot);
        else
            waiting_.push_back(e);
    }
    scratch_.clear();
}

void RoutineScheduler::ResumeEndOfFrame() {
    scratch_.clear();
    scratch_.swap(endOfFrame_);
    for (size_t i = 0; i < scratch_.size(); ++i)
        if (Valid(scratch_[i])) Step(scratch_[i].slot);
    scratch_.clear();
}

}  // namespace sw
