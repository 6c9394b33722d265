#pragma once
// Lets behaviours author curves as fields: the JSON is AnimationCurve::FromJson's
// format, and its errors are reported through the loader with their JSON path.
#include "engine/anim/AnimationCurve.h"
#include "engine/core/TypeRegistry.h"

#include <string>
#include <string_view>

namespace sw {

namespace animfields {
// Reports an error of the form "keys[1][0]: expected ..." (or "(root): ...") as one of
// the loader's errors, with the inner path pushed below the field's own.
void ReportNested(const std::string& message, ReadContext& ctx);
}  // namespace animfields

template <>
struct FieldTraits<AnimationCurve> {
    static void Read(const nlohmann::json& j, AnimationCurve& v, ReadContext& ctx) {
        try {
            v = AnimationCurve::FromJson(j);
        } catch (const std::exception& e) {
            animfields::ReportNested(e.what(), ctx);
        }
    }
    static void Copy(const AnimationCurve& a, AnimationCurve& b, const CloneMap&) { b = a; }
};

}  // namespace sw
