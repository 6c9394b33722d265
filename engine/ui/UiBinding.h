#pragma once
// An authored event binding: {"target": "Path/To/Object", "operation": "Name"} calls the
// registered operation of that name on every behaviour of the target that has one;
// {"asset": "assets/x.json", "operation": "Name"} calls it on an asset (an event channel
// a button raises, for one).
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace sw {

class Behaviour;

struct UiBinding {
    Ref<GameObject> target;
    std::string operation;
    Ref<Asset> asset = {};  // or an asset instead of a target

    static void Describe(Schema<UiBinding>& s) {
        s.Field("target", &UiBinding::target)
            .Field("asset", &UiBinding::asset)
            .Field("operation", &UiBinding::operation)
            .Validate(&UiBinding::CheckReceiver);
    }
    // Content checks: one receiver named, and it has the operation.
    static void CheckReceiver(const UiBinding& b, ReadContext& ctx);
};

// Calls every binding; errors (a missing target, no such operation, a throwing
// operation) are logged against `source` and the other bindings still run.
void InvokeBindings(const std::vector<UiBinding>& bindings, Behaviour& source, const char* event);

}  // namespace sw
