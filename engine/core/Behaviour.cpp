/*
 * Connects a behaviour to its World's routine scheduler and delayed calls, both of which are given
 * the behaviour's Id. Operation names are looked up in the type's TypeInfo on every call: Invoke
 * and CallOperation throw GameError for an unknown name, while CancelInvoke and IsInvoking treat
 * it as nothing pending.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace sw {

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // The new flag is already stored here, so the world sees the state it has to apply.
    world().Refresh(*this);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    // A routine of an inactive object would never be resumed: refused with a log line
    // rather than an error, so the caller's own bookkeeping goes on.
    if (!gameObject().activeInHierarchy()) {
        Log::Error(Label() + ": cannot start a routine, its object is inactive");
        return {};
    }
    // routineHead_ goes by address so the scheduler can keep this behaviour's list there;
    // StopAllRoutines passes the same address.
    return world().routines().Start(std::move(routine), Id(), &routineHead_);
}

void Behaviour::StopRoutine(RoutineHandle& handle) {
    world().routines().Stop(handle);
    handle.Reset();
}

void Behaviour::StopAllRoutines() { world().routines().StopAll(&routineHead_); }

static const Operation& RequireOperation(const Behaviour& b, std::string_view name) {
    const TypeInfo* t = b.GetTypeInfo();
    const Operation* op = t ? t->FindOperation(name) : nullptr;
    if (!op) throw GameError(b.Label() + " has no operation named \"" + std::string(name) + "\"");
    return *op;
}

void Behaviour::Invoke(std::string_view name, float delay) {
    const Operation& op = RequireOperation(*this, name);
    // The due time is absolute game time: at clock time 12.5, a delay of 2 gives 14.5.
    world().delayedCalls().Schedule(Id(), &op, world().clock().time + delay);
}

void Behaviour::CancelInvoke(std::string_view name) {
    const TypeInfo* t = GetTypeInfo();
    if (const Operation* op = t ? t->FindOperation(name) : nullptr) world().delayedCalls().Cancel(Id(), op);
}

void Behaviour::CancelInvoke() { world().delayedCalls().Cancel(Id(), nullptr); }

bool Behaviour::IsInvoking(std::string_view name) const {
    const TypeInfo* t = GetTypeInfo();
    const Operation* op = t ? t->FindOperation(name) : nullptr;
    return op && world().delayedCalls().IsPending(Id(), op);
}

void Behaviour::CallOperation(std::string_view name) { RequireOperation(*this, name).call(*this); }

}  // namespace sw
