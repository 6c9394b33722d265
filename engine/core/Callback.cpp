/*
 * Turns an exception thrown by a handler into one log line naming the handler's object and
 * operation.
 */
#include "engine/core/Callback.h"

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace sw {

void ReportHandlerError(ObjectId target, std::string_view operation, std::exception_ptr error) {
    std::string who = "handler";
    // The target is looked up by id because it may be gone by now; the name then stays "handler".
    if (Object* o = Object::Resolve(target)) {
        if (auto* c = dynamic_cast<Component*>(o))
            who = c->Label();
        else if (auto* go = dynamic_cast<GameObject*>(o))
            who = go->transform().Path();
    }
    const std::string op = operation.empty() ? std::string("callback") : std::string(operation);
    Log::Error(who + " " + op + ": " + ErrorText(error));
}

}  // namespace sw
