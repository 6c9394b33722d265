/*
 * Turns a JSON string into a StableId through StableId::Parse and reports anything else as an
 * error.
 */
#include "engine/store/StableIdentifier.h"

#include <nlohmann/json.hpp>

namespace sw {

SW_DEFINE_TYPE(StableIdentifier)

void FieldTraits<StableId>::Read(const nlohmann::json& j, StableId& v, ReadContext& ctx) {
    if (!j.is_string()) return ctx.Error("expected an identifier \"xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx\", found " + JsonKind(j));
    auto id = StableId::Parse(j.get<std::string>());
    if (!id) return ctx.Error("expected an identifier \"xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx\", found " + JsonKind(j));
    // Assigned only after a full parse, so a rejected value leaves the field untouched.
    v = *id;
}

}  // namespace sw
