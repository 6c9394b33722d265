#include "engine/ui/UiBinding.h"

#include "engine/core/World.h"

namespace sw {

void InvokeBindings(const std::vector<UiBinding>& bindings, Behaviour& source, const char* event) {
    World& world = source.world();
    for (const UiBinding& b : bindings) {
        GameObject* target = b.target.Get();
        if (!target) {
            world.ReportError(&source, event, "the binding to \"" + b.operation + "\" has no target object");
            continue;
        }
        // Collect first: an operation may add or remove components of the target.
        std::vector<Ref<Behaviour>> receivers;
        for (const auto& c : target->components())
            if (auto* beh = dynamic_cast<Behaviour*>(c.get()); beh && beh->GetTypeInfo()->FindOperation(b.operation))
                receivers.emplace_back(beh);
        if (receivers.empty()) {
            world.ReportError(&source, event,
                              "no behaviour on " + target->transform().Path() + " has an operation \"" + b.operation + "\"");
            continue;
        }
        for (const Ref<Behaviour>& r : receivers)
            if (Behaviour* beh = r.Get()) world.Guard(*beh, event, [&] { beh->CallOperation(b.operation); });
    }
}

}  // namespace sw
