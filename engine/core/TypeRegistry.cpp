/*
 * Turns authored JSON into typed C++ values and holds the table of types whose field lists drive
 * that work. ReadRecordJson and ReadFieldsFromJson walk the members of an object, look up each
 * key's FieldInfo along the TypeInfo base chain, and let that field convert its value through the
 * readers here. Mismatches go to ReadContext::Error, under the path kept by ScopedPath, and
 * reading carries on, so one pass can report several problems; steps that need good input compare
 * ErrorCount first. CheckFields is a separate, later pass, for when references are set.
 */
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace sw {

// Gives the phrase that follows "found" in messages, so scalars show their value: 300 becomes "the
// int 300", an array only its length. Kinds without a case of their own, such as binary, end up as
// "a value".
std::string JsonKind(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return j.get<bool>() ? "true" : "false";
        case nlohmann::json::value_t::string: return "the string \"" + j.get<std::string>() + "\"";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "the int " + j.dump();
        case nlohmann::json::value_t::number_float: return "the number " + j.dump();
        case nlohmann::json::value_t::array: return "an array of " + std::to_string(j.size());
        case nlohmann::json::value_t::object: return "an object";
        default: return "a value";
    }
}

bool JsonIsNull(const nlohmann::json& j) { return j.is_null(); }
bool JsonIsObject(const nlohmann::json& j) { return j.is_object(); }

std::optional<size_t> JsonArraySize(const nlohmann::json& j) {
    if (!j.is_array()) return std::nullopt;
    return j.size();
}

const nlohmann::json& JsonAt(const nlohmann::json& j, size_t i) { return j[i]; }

// A plain function pointer plus `self` lets templates in the header visit members with only the
// forward declaration of json. Keys come sorted because the default json object is a std::map. `j`
// must be an object, since key() throws on array iterators.
void JsonForEachMember(const nlohmann::json& j, void* self,
                       void (*visit)(void* self, const std::string& key, const nlohmann::json& value)) {
    for (auto it = j.begin(); it != j.end(); ++it) visit(self, it.key(), it.value());
}

// On a mismatch the error is reported and `v` keeps the value it had, so a field's default
// survives bad input.
template <class T>
void ReadArithmetic(const nlohmann::json& j, T& v, ReadContext& ctx) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) return ctx.Error("expected a bool, found " + JsonKind(j));
        v = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (!j.is_number_integer()) return ctx.Error("expected an int, found " + JsonKind(j));
        // The parser stores non-negative ints as unsigned and negative ones as signed, so each is
        // compared in its own type. For unsigned char, 300 fails 300 <= 255 and -1 fails -1 >= 0.
        // The signed upper test is skipped for unsigned T, because the maximum of unsigned long
        // long would turn into -1 as a long long.
        const bool fits = j.is_number_unsigned()
                              ? j.get<unsigned long long>() <= static_cast<unsigned long long>(std::numeric_limits<T>::max())
                              : j.get<long long>() >= static_cast<long long>(std::numeric_limits<T>::min()) &&
                                    (std::is_unsigned_v<T> || j.get<long long>() <= static_cast<long long>(std::numeric_limits<T>::max()));
        if (!fits) return ctx.Error("expected an int that fits in " + std::to_string(sizeof(T) * 8) + " bits, found " + JsonKind(j));
        v = j.get<T>();
    } else {
        // Ints are accepted too, so 2 is as good as 2.0 for a float field.
        if (!j.is_number()) return ctx.Error("expected a number, found " + JsonKind(j));
        v = j.get<T>();
    }
}
// The header only declares the template, so the types it can be used with are the ones
// instantiated here. A field of another arithmetic type, such as wchar_t, would compile and then
// fail to link.
template void ReadArithmetic(const nlohmann::json&, bool&, ReadContext&);
template void ReadArithmetic(const nlohmann::json&, char&, ReadContext&);
template void ReadArithmetic(const nlohmann::json&, signed char&, ReadContext&);
template void ReadArithmetic(const nlohmann::json&, unsigned char&, ReadContext&);
template void ReadArithmetic(const nlohmann::json&, short&, ReadContext&);
template void ReadArithmetic(const nlohmann::json&, unsigned short&, ReadContext&);
template void ReadArithmetic(const nlohmann::json&, int&, ReadContext&);
template void ReadArithmetic(const nlohmann::json&, unsigned&, ReadContext&);
template void ReadArithmetic(const nlohmann::json&, long&, ReadContext&);
template void ReadArithmetic(const nlohmann::json&, unsigned long&, ReadContext&);
template void ReadArithmetic(const nlohmann::json&, long long&, ReadContext&);
template void ReadArithmetic(const nlohmann::json&, unsigned long long&, ReadContext&);
template void ReadArithmetic(const nlohmann::json&, float&, ReadContext&);
template void ReadArithmetic(const nlohmann::json&, double&, ReadContext&);

void FieldTraits<std::string>::Read(const nlohmann::json& j, std::string& v, ReadContext& ctx) {
    if (!j.is_string()) return ctx.Error("expected a string, found " + JsonKind(j));
    v = j.get<std::string>();
}

void FieldTraits<nlohmann::json>::Read(const nlohmann::json& j, nlohmann::json& v, ReadContext&) { v = j; }
void FieldTraits<nlohmann::json>::Copy(const nlohmann::json& a, nlohmann::json& b, const CloneMap&) { b = a; }

// Names match exactly, case included, and the first matching entry wins, so of two names with the
// same value a number picks the earlier. The index goes back instead of the value so that one
// function serves all enums; on -1 the caller leaves its field alone.
long ReadEnumIndex(const nlohmann::json& j, const EnumEntries& entries, ReadContext& ctx) {
    if (j.is_string()) {
        for (size_t i = 0; i < entries.count; ++i)
            if (j.get<std::string>() == entries.name(i)) return static_cast<long>(i);
        std::string names;
        for (size_t i = 0; i < entries.count; ++i) names += std::string(names.empty() ? "" : ", ") + entries.name(i);
        ctx.Error("expected one of " + names + ", found \"" + j.get<std::string>() + "\"");
        return -1;
    }
    if (j.is_number_integer()) {
        for (size_t i = 0; i < entries.count; ++i)
            if (entries.value(i) == j.get<long long>()) return static_cast<long>(i);
        ctx.Error("expected an enum name or value, found " + JsonKind(j));
        return -1;
    }
    ctx.Error("expected an enum name, found " + JsonKind(j));
    return -1;
}

// The length is checked before any write, but entries are converted one by one: [1, "a", 3]
// reports an error with v[0] already set to 1. `v` must have room for `n` floats.
void ReadFloatArray(const nlohmann::json& j, float* v, int n, ReadContext& ctx, const char* what) {
    if (!j.is_array() || j.size() != static_cast<size_t>(n)) return ctx.Error(std::string("expected ") + what + ", found " + JsonKind(j));
    for (int i = 0; i < n; ++i) {
        if (!j[i].is_number()) return ctx.Error(std::string("expected ") + what + ", found " + JsonKind(j));
        v[i] = j[i].get<float>();
    }
}

// Two hex digits as 0 to 1: "80" is 128, giving about 0.502. The caller must have checked the
// digits, because stoi throws when it finds none.
static float HexByte(const std::string& s, size_t at) { return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f; }

void FieldTraits<glm::vec4>::Read(const nlohmann::json& j, glm::vec4& v, ReadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // The size test comes first so that an empty string stops there, before begin() + 1 is
        // formed. The cast is needed because isxdigit is undefined for negative char values.
        bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                  std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        if (!ok) return ctx.Error("expected a colour \"#rrggbb\" or \"#rrggbbaa\", found " + JsonKind(j));
        // "#ff8000" gives (1, 0.502, 0, 1); without the last two digits the colour is opaque.
        v = {HexByte(s, 1), HexByte(s, 3), HexByte(s, 5), s.size() == 9 ? HexByte(s, 7) : 1.0f};
        return;
    }
    if (j.is_array() && j.size() == 3) {
        glm::vec3 c;
        ReadFloats<3>(j, c, ctx, "[r, g, b, a]");
        v = glm::vec4(c, 1.0f);
        return;
    }
    // Whatever is neither a string nor an array of three ends here, so wrong kinds get their
    // message from ReadFloatArray.
    ReadFloats<4>(j, v, ctx, "[r, g, b, a]");
}

void FieldTraits<glm::ivec3>::Read(const nlohmann::json& j, glm::ivec3& v, ReadContext& ctx) {
    if (!j.is_array() || j.size() != 3) return ctx.Error("expected [x, y, z] ints, found " + JsonKind(j));
    for (int i = 0; i < 3; ++i) {
        // A number written as 1.0 is refused, since the parser stores it as a float.
        if (!j[i].is_number_integer()) return ctx.Error("expected [x, y, z] ints, found " + JsonKind(j));
        v[i] = j[i].get<int>();
    }
}

void FieldTraits<glm::quat>::Read(const nlohmann::json& j, glm::quat& v, ReadContext& ctx) {
    // Starts at zero so that a value of the wrong shape, once reported, leaves the identity
    // rotation.
    glm::vec3 e(0.0f);
    ReadFloats<3>(j, e, ctx, "Euler degrees [x, y, z]");
    v = glm::quat(glm::radians(e));
}

void TypeInfo::AllFields(std::vector<const FieldInfo*>& out) const {
    if (base) base->AllFields(out);
    for (auto& f : ownFields) out.push_back(f.get());
}

void TypeInfo::CopyFields(const void* from, void* to, const CloneMap& m) const {
    if (base) base->CopyFields(from, to, m);
    for (auto& f : ownFields) f->Copy(from, to, m);
}

// Searches from the type itself towards its bases, so a derived field hides a base field of the
// same name.
const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->ownFields)
            if (f->name == n) return f.get();
    return nullptr;
}

// The pointer goes into the type's `operations` vector, so it holds only until another operation
// is added there.
const Operation* TypeInfo::FindOperation(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& op : t->operations)
            if (op.name == n) return &op;
    return nullptr;
}

// Compares addresses, which works because a registered type has a single TypeInfo. A type counts
// as being itself.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

int TypeInfo::EnabledList() const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t->enabledList >= 0) return t->enabledList;
    return -1;
}

// Built on first call, so static initialisers in other source files can use it whatever order they
// run in.
TypeRegistry& TypeRegistry::Instance() {
    static TypeRegistry r;
    return r;
}

// byName_ owns the TypeInfo and byType_ only points to it, so a name must belong to one type. The
// returned reference survives rehashing because the object sits on the heap; Ensure relies on
// this, as Describe may register base types while it fills this one.
TypeInfo& TypeRegistry::Add(std::string name, std::type_index t) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->cppType = t;
    TypeInfo* raw = info.get();
    byType_[t] = raw;
    byName_[name] = std::move(info);
    return *raw;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second.get();
}

// Null tells Ensure to register the type. A type is found from Add onwards, even while its
// Describe is still running.
const TypeInfo* TypeRegistry::Find(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : byName_) out.push_back(t.get());
    // The hash map has no useful order, so sorting by name makes the result repeatable.
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return out;
}

std::string NumberText(double v) {
    char buf[32];
    // %g keeps six significant digits and drops trailing zeros; its longest output, such as
    // -1.23457e-308, fits well within the buffer.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

namespace {

// "expected a number from 0 to 1, found 1.5" when an authored number is out of bounds.
void CheckBounds(const FieldInfo& f, const nlohmann::json& j, ReadContext& ctx) {
    // A value that is not a number is left to the field's own Read to report.
    if ((!f.min && !f.max) || !j.is_number()) return;
    const double v = j.get<double>();
    // With Above(0) a value of 0 is too low; with Min(0) it passes.
    const bool low = f.min && (f.aboveMin ? v <= *f.min : v < *f.min);
    const bool high = f.max && v > *f.max;
    if (!low && !high) return;
    // Above(0).Max(10) on a float field given 0 reads "expected a number above 0 and at most 10,
    // found 0".
    std::string want = f.Integral() ? "an int" : "a number";
    if (f.min && f.max)
        want += (f.aboveMin ? " above " + NumberText(*f.min) + " and at most " : " from " + NumberText(*f.min) + " to ") + NumberText(*f.max);
    else if (f.min)
        want += f.aboveMin ? " above " + NumberText(*f.min) : " of " + NumberText(*f.min) + " or more";
    else
        want += " of " + NumberText(*f.max) + " or less";
    ctx.Error("expected " + want + ", found " + NumberText(v));
}
}  // namespace

// `j` must be an object. Fields missing from it keep the values `object` already has.
void ReadFieldsFromJson(const TypeInfo& type, const nlohmann::json& j, void* object, ReadContext& ctx,
                        bool rejectUnknown) {
    // Late fields wait here as pointers into `j`, which stays unchanged during the call.
    std::vector<std::pair<const FieldInfo*, const nlohmann::json*>> late;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = type.FindField(it.key());
        if (!f) {
            // "type", "enabled" and keys starting with '$' are let through, as they need not be
            // fields.
            if (rejectUnknown && it.key() != "type" && it.key() != "enabled" && it.key()[0] != '$') {
                ScopedPath p(ctx, it.key());
                ctx.Error("expected a field of " + type.name + ", found unknown field \"" + it.key() + "\"");
            }
            continue;
        }
        if (f->late) {
            late.emplace_back(f, &it.value());
            continue;
        }
        // Stays open until the end of the iteration, so the bounds message carries the same path
        // as the read.
        ScopedPath p(ctx, it.key());
        f->Read(it.value(), object, ctx);
        CheckBounds(*f, it.value(), ctx);
    }
    // By now the plain fields are set, so a late reader can depend on them wherever its key stood
    // in the JSON.
    for (auto [f, value] : late) {
        ScopedPath p(ctx, f->name);
        f->Read(*value, object, ctx);
    }
    std::vector<const FieldInfo*> fields;
    type.AllFields(fields);
    // Covers base types too. No path segment is open here, so the message lands on the enclosing
    // object. A key authored as null counts as present.
    for (const FieldInfo* f : fields)
        if (f->required && !j.contains(f->name)) ctx.Error("expected a \"" + f->name + "\", found nothing");
}

void ReadRecordJson(const TypeInfo& type, const nlohmann::json& j, void* object, ReadContext& ctx) {
    if (!j.is_object()) return ctx.Error("expected an object, found " + JsonKind(j));
    // Compares counts rather than testing for zero, so errors reported earlier elsewhere do not
    // stop this record's steps, while those from its nested values do.
    const size_t before = ctx.ErrorCount();
    ReadFieldsFromJson(type, j, object, ctx);
    if (ctx.ErrorCount() != before) return;
    // Runs the steps of `type` itself, in the order they were declared, and not those of its
    // bases.
    for (const auto& step : type.afterRead) step(object, j, ctx);
}

}  // namespace sw

namespace sw {

// Works on the finished object, not the JSON, so fields that were never authored are checked as
// well.
void CheckFields(const TypeInfo& type, const void* object, ReadContext& ctx) {
    std::vector<const FieldInfo*> fields;
    type.AllFields(fields);
    for (const FieldInfo* f : fields) {
        ScopedPath p(ctx, f->name);
        f->Check(object, ctx);
    }
    // Validators run outside any field's path, the type's own first and then each base's, so they
    // report at the value itself.
    for (const TypeInfo* t = &type; t; t = t->base)
        for (const auto& check : t->validators) check(object, ctx);
}

}  // namespace sw
