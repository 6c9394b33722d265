/*
 * Checks authored event bindings when content is read and calls them when an event fires.
 * CheckReceiver reports a binding that could not work, and InvokeBindings tests the same
 * conditions again at call time, because targets and their components can change after loading.
 * Both look operations up by name through the type info.
 */
#include "engine/ui/UiBinding.h"

#include "engine/core/Behaviour.h"
#include "engine/core/SmallRefs.h"
#include "engine/core/World.h"

namespace sw {

namespace {
// Enabled state is not looked at, so a disabled behaviour satisfies the check.
bool HasReceiver(const GameObject& target, const std::string& operation) {
    for (const auto& c : target.components())
        if (dynamic_cast<const Behaviour*>(c.get()) && c->GetTypeInfo()->FindOperation(operation)) return true;
    return false;
}
}  // namespace

void UiBinding::CheckReceiver(const UiBinding& b, ReadContext& ctx) {
    const GameObject* target = b.target.Get();
    const Asset* asset = b.asset.Get();
    if (target && asset) return ctx.Error("expected a \"target\" or an \"asset\", found both");
    if (!target && !asset) return ctx.Error("expected a \"target\" object or an \"asset\" to call, found neither");
    // The two errors above concern the binding as a whole; from here on, errors are reported under
    // the "operation" field.
    ScopedPath p(ctx, "operation");
    if (target && !HasReceiver(*target, b.operation))
        ctx.Error("expected a behaviour with the operation \"" + b.operation + "\" on " + target->transform().Path() +
                  ", found none");
    if (asset && !asset->GetTypeInfo()->FindOperation(b.operation))
        ctx.Error("expected an asset with the operation \"" + b.operation + "\", found the " +
                  asset->GetTypeInfo()->name + " " + asset->path() + " without it");
}

void InvokeBindings(const std::vector<UiBinding>& bindings, Behaviour& source, const char* event) {
    World& world = source.world();
    for (const UiBinding& b : bindings) {
        // An asset takes precedence: when one resolves, the target is not looked at.
        if (Asset* asset = b.asset.Get()) {
            const Operation* op = asset->GetTypeInfo()->FindOperation(b.operation);
            if (!op)
                world.ReportError(&source, event, "the asset " + asset->path() + " has no operation \"" + b.operation + "\"");
            else
                world.Guard(source, event, [&] { op->call(*asset); });
            continue;
        }
        GameObject* target = b.target.Get();
        if (!target) {
            world.ReportError(&source, event, "the binding to \"" + b.operation + "\" has no target object");
            continue;
        }
        // Collect first: an operation may add or remove components of the target.
        SmallRefs<Behaviour> receivers;
        for (const auto& c : target->components())
            if (auto* beh = dynamic_cast<Behaviour*>(c.get()); beh && beh->GetTypeInfo()->FindOperation(b.operation))
                receivers.push_back(beh);
        if (receivers.empty()) {
            world.ReportError(&source, event,
                              "no behaviour on " + target->transform().Path() + " has an operation \"" + b.operation + "\"");
            continue;
        }
        // Each reference is resolved again just before its call, so a receiver destroyed by an
        // earlier one is skipped. Guard gets the receiver here, while an asset call is guarded
        // under `source`.
        receivers.ForEach([&](const Ref<Behaviour>& r) {
            if (Behaviour* beh = r.Get()) world.Guard(*beh, event, [&] { beh->CallOperation(b.operation); });
        });
    }
}

}  // namespace sw
