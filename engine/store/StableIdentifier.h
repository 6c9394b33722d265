#pragma once
// Gives a scene object an authored 128-bit identifier whose 36-character text form
// starts the keys under which the object saves its state.
#include "engine/core/Component.h"
#include "engine/core/ContentCheck.h"
#include "engine/core/TypeRegistry.h"
#include "engine/store/StableId.h"

namespace sw {

template <>
struct FieldTraits<StableId> {
    static void Read(const nlohmann::json& j, StableId& v, ReadContext& ctx);
    static void Copy(const StableId& a, StableId& b, const CloneMap&) { b = a; }
};

class StableIdentifier : public Component {
    SW_TYPE(StableIdentifier)
public:
    StableId Value;  // authored as "Id"
    // The 36-character lowercase text form, computed once.
    const std::string& Text() const {
        if (text_.empty()) text_ = Value.ToString();
        return text_;
    }
    // Two objects of one scene with the same identifier would share their saved keys.
    void CheckAuthoring(ContentCheck& check) const { check.Unique(*this, "stable identifier", Text()); }
    static void Describe(Schema<StableIdentifier>& s) {
        s.Field("Id", &StableIdentifier::Value).Check(&StableIdentifier::CheckAuthoring);
    }

private:
    mutable std::string text_;
};

}  // namespace sw
