#pragma once
// The type registry: for every component and asset type its name, how to make one,
// its authored fields (the schema) and its operations callable by name. Fields know how
// to read themselves from JSON and how to copy themselves when a template is cloned.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace sw {

class World;

// Raised for authoring errors and violated preconditions.
struct GameError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Maps ids of a template's objects and components to those of its copy.
// Each object of a cloned tree and its copy: filled while the tree is copied, then sorted
// once (Seal) so that every reference a field holds is looked up by halving. Kept in one
// array that a clone reuses, so copying a tree allocates nothing for the map once warm.
struct CloneMap {
    std::vector<std::pair<uint64_t, ObjectId>> entries;
    static uint64_t Key(ObjectId id) { return (uint64_t(id.index) << 32) | id.generation; }
    void Add(ObjectId from, ObjectId to) { entries.emplace_back(Key(from), to); }
    void Seal() {
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    ObjectId Map(ObjectId id) const {
        const uint64_t k = Key(id);
        auto it = std::lower_bound(entries.begin(), entries.end(), k,
                                   [](const std::pair<uint64_t, ObjectId>& e, uint64_t key) { return e.first < key; });
        return it != entries.end() && it->first == k ? it->second : id;
    }
};

// What a field needs from the loader while reading JSON: error reporting with the JSON
// path, and references resolved once every object of the file exists.
class ReadContext {
public:
    virtual ~ReadContext() = default;
    virtual void Error(const std::string& expectedFound) = 0;
    // Problems reported so far, so a reader can skip steps that need well-formed input.
    virtual size_t ErrorCount() const = 0;
    virtual void PushPath(std::string_view segment) = 0;
    virtual void PopPath() = 0;
    // `pick` turns the named object (a GameObject for paths and templates, an Asset for
    // asset paths) into the wanted target, or null when it is of the wrong kind.
    using Pick = Object* (*)(Object* named);
    virtual void ResolveLater(const nlohmann::json& ref, bool wantsAsset, const char* typeName, Pick pick,
                              std::function<void(ObjectId)> assign) = 0;
    // The world whose services will use what is read (an asset may prepare for them), or
    // null when reading only checks the content.
    virtual World* world() const { return nullptr; }
};

struct ScopedPath {
    ReadContext& ctx;
    ScopedPath(ReadContext& c, std::string_view s) : ctx(c) { ctx.PushPath(s); }
    ~ScopedPath() { ctx.PopPath(); }
};

class FieldInfo {
public:
    explicit FieldInfo(std::string n) : name(std::move(n)) {}
    virtual ~FieldInfo() = default;
    virtual void Read(const nlohmann::json& j, void* object, ReadContext& ctx) const = 0;
    virtual void Copy(const void* from, void* to, const CloneMap& map) const = 0;
    // Checks run once every reference of the file is set (a binding's receiver exists...).
    virtual void Check(const void*, ReadContext&) const {}
    // Entries of a list field, for tables indexed by a level.
    virtual std::optional<size_t> Length(const void*) const { return std::nullopt; }
    // An int field's value, for fields that name a level.
    virtual std::optional<long long> IntValue(const void*) const { return std::nullopt; }
    // Float, vector and colour fields can be driven by animation: their number of
    // channels (0 for other fields), and a write of the channels in `mask` (bit 0 = x).
    virtual int Channels() const { return 0; }
    virtual void SetChannels(void*, const glm::vec4&, unsigned /*mask*/) const {}
    // An integer field (for messages about its bounds).
    virtual bool Integral() const { return false; }
    std::string name;
    // The field must be authored (reported at the enclosing object when it is missing).
    bool required = false;
    // Read after the plain fields of the object, for a field whose meaning depends on
    // another one (a parameter's default on its type).
    bool late = false;
    // Bounds of an authored number; `aboveMin` makes the lower bound exclusive.
    std::optional<double> min, max;
    bool aboveMin = false;
    // A table with one entry per level of this kind ("level", "player"...): it must reach
    // every level of that kind that content can set (see TypeRegistry::SetLevelsReached).
    std::string perLevel;
    // This int field sets a level of the named kind, so that level can be reached.
    std::string setsLevel;
};

class ContentCheck;

struct Operation {
    std::string name;
    std::function<void(Object&)> call;
};

class TypeInfo {
public:
    std::string name;
    std::type_index cppType = typeid(void);
    const TypeInfo* base = nullptr;
    bool isAsset = false;
    // Adds a default instance to an object (components) or makes one (assets).
    std::function<Component*(GameObject&)> addTo;
    std::function<std::unique_ptr<Asset>()> makeAsset;
    std::vector<std::unique_ptr<FieldInfo>> ownFields;
    std::vector<Operation> operations;
    // Authoring checks run by --check-content on every component of this type.
    std::vector<std::function<void(const Component&, ContentCheck&)>> checks;
    // Checks of a whole value once its file's references are set, at every load (an
    // animator's clip events need a receiver on its object...).
    std::vector<std::function<void(const void*, ReadContext&)>> validators;
    // Records: run once the fields of a value were read without problems, with the JSON
    // they came from (defaults that depend on what was authored, names turned into indices).
    std::vector<std::function<void(void*, const nlohmann::json&, ReadContext&)>> afterRead;
    // The world's list of enabled instances this type keeps (Schema::ListEnabled), or -1.
    int enabledList = -1;

    // Every field including those of base types, base first.
    void AllFields(std::vector<const FieldInfo*>& out) const;
    // Copies every field of the type and its bases, as AllFields lists them, from one
    // object to another (references remapped by `m`), without listing them anywhere.
    void CopyFields(const void* from, void* to, const CloneMap& m) const;
    const FieldInfo* FindField(std::string_view n) const;
    const Operation* FindOperation(std::string_view n) const;
    bool IsA(const TypeInfo& other) const;
    // The list an enabled instance of this type joins: its own or the nearest base's; -1.
    int EnabledList() const;
};

template <class T>
class Schema;

class TypeRegistry {
public:
    static TypeRegistry& Instance();

    // Registers T on first use, running T::Describe to fill its schema.
    template <class T>
    const TypeInfo& Ensure();
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index t) const;
    std::vector<const TypeInfo*> All() const;

    // Levels of a kind that are reachable whatever content says (the game's levels, the
    // player's first level); fields marked SetsLevel raise the count from content.
    void SetLevelsReached(const std::string& kind, int count) { levelsReached_[kind] = count; }
    int LevelsReached(const std::string& kind) const {
        auto it = levelsReached_.find(kind);
        return it == levelsReached_.end() ? 0 : it->second;
    }

    // A fresh index for a type's list of enabled instances (Schema::ListEnabled).
    int NewEnabledList() { return enabledLists_++; }

private:
    TypeInfo& Add(std::string name, std::type_index t);
    int enabledLists_ = 0;
    std::unordered_map<std::string, int> levelsReached_;
    std::unordered_map<std::string, std::unique_ptr<TypeInfo>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// ---- enums by name ----------------------------------------------------------------

template <class E>
struct EnumNames;  // specialise with SW_ENUM_NAMES

template <class E>
const char* EnumName(E value) {
    for (auto& [n, v] : EnumNames<E>::entries)
        if (v == value) return n;
    return "?";
}

#define SW_ENUM_NAMES(E, ...)                                                     \
    template <>                                                                   \
    struct sw::EnumNames<E> {                                                     \
        static constexpr std::pair<const char*, E> entries[] = {__VA_ARGS__};     \
    };

// ---- field traits ------------------------------------------------------------------

template <class T, class = void>
struct FieldTraits;

std::string JsonKind(const nlohmann::json& j);
// A number as messages show it: 0.5, 2, 1e+06.
std::string NumberText(double v);

// JSON access for the readers below, out of line.
bool JsonIsNull(const nlohmann::json& j);
bool JsonIsObject(const nlohmann::json& j);
// The number of entries of an array; nullopt for anything that is not an array.
std::optional<size_t> JsonArraySize(const nlohmann::json& j);
const nlohmann::json& JsonAt(const nlohmann::json& j, size_t i);
// Calls visit(self, key, value) for every member of an object, in key order.
void JsonForEachMember(const nlohmann::json& j, void* self,
                       void (*visit)(void* self, const std::string& key, const nlohmann::json& value));
// Reads a bool, an int that fits in T, or a number; defined for every arithmetic type.
template <class T>
void ReadArithmetic(const nlohmann::json& j, T& v, ReadContext& ctx);
// An enum's names and values, as SW_ENUM_NAMES lists them.
struct EnumEntries {
    size_t count;
    const char* (*name)(size_t);
    long long (*value)(size_t);
};
// The index of the entry that j names (by name or by value), or -1 once the problem
// is reported.
long ReadEnumIndex(const nlohmann::json& j, const EnumEntries& entries, ReadContext& ctx);
// [x, y, ...]: n numbers into v[0..n).
void ReadFloatArray(const nlohmann::json& j, float* v, int n, ReadContext& ctx, const char* what);

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
    static void Read(const nlohmann::json& j, T& v, ReadContext& ctx) { ReadArithmetic(j, v, ctx); }
    static void Copy(const T& a, T& b, const CloneMap&) { b = a; }
};

template <>
struct FieldTraits<std::string> {
    static void Read(const nlohmann::json& j, std::string& v, ReadContext& ctx);
    static void Copy(const std::string& a, std::string& b, const CloneMap&) { b = a; }
};

// Raw JSON kept as authored, for assets that parse a format of their own.
template <>
struct FieldTraits<nlohmann::json> {
    static void Read(const nlohmann::json& j, nlohmann::json& v, ReadContext&);
    static void Copy(const nlohmann::json& a, nlohmann::json& b, const CloneMap&);
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(const nlohmann::json& j, E& v, ReadContext& ctx) {
        static constexpr EnumEntries entries{
            std::size(EnumNames<E>::entries), [](size_t i) { return EnumNames<E>::entries[i].first; },
            [](size_t i) { return static_cast<long long>(EnumNames<E>::entries[i].second); }};
        const long i = ReadEnumIndex(j, entries, ctx);
        if (i >= 0) v = EnumNames<E>::entries[i].second;
    }
    static void Copy(const E& a, E& b, const CloneMap&) { b = a; }
};

template <int N, class V>
void ReadFloats(const nlohmann::json& j, V& v, ReadContext& ctx, const char* what) {
    static_assert(std::is_same_v<typename V::value_type, float> && V::length() >= N);
    ReadFloatArray(j, &v[0], N, ctx, what);
}

template <>
struct FieldTraits<glm::vec2> {
    static void Read(const nlohmann::json& j, glm::vec2& v, ReadContext& c) { ReadFloats<2>(j, v, c, "[x, y]"); }
    static void Copy(const glm::vec2& a, glm::vec2& b, const CloneMap&) { b = a; }
};
template <>
struct FieldTraits<glm::vec3> {
    static void Read(const nlohmann::json& j, glm::vec3& v, ReadContext& c) { ReadFloats<3>(j, v, c, "[x, y, z]"); }
    static void Copy(const glm::vec3& a, glm::vec3& b, const CloneMap&) { b = a; }
};
template <>
struct FieldTraits<glm::vec4> {  // colours: [r, g, b] or [r, g, b, a], or "#rrggbb[aa]"
    static void Read(const nlohmann::json& j, glm::vec4& v, ReadContext& c);
    static void Copy(const glm::vec4& a, glm::vec4& b, const CloneMap&) { b = a; }
};
template <>
struct FieldTraits<glm::ivec3> {
    static void Read(const nlohmann::json& j, glm::ivec3& v, ReadContext& c);
    static void Copy(const glm::ivec3& a, glm::ivec3& b, const CloneMap&) { b = a; }
};
template <>
struct FieldTraits<glm::quat> {  // authored as Euler degrees [x, y, z]
    static void Read(const nlohmann::json& j, glm::quat& v, ReadContext& c);
    static void Copy(const glm::quat& a, glm::quat& b, const CloneMap&) { b = a; }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static void Read(const nlohmann::json& j, std::vector<T>& v, ReadContext& ctx) {
        const std::optional<size_t> size = JsonArraySize(j);
        if (!size) return ctx.Error("expected an array, found " + JsonKind(j));
        v.assign(*size, T{});
        for (size_t i = 0; i < *size; ++i) {
            ScopedPath p(ctx, "[" + std::to_string(i) + "]");
            FieldTraits<T>::Read(JsonAt(j, i), v[i], ctx);
        }
    }
    static void Copy(const std::vector<T>& a, std::vector<T>& b, const CloneMap& m) {
        b.resize(a.size());
        for (size_t i = 0; i < a.size(); ++i) FieldTraits<T>::Copy(a[i], b[i], m);
    }
    static void Check(const std::vector<T>& v, ReadContext& ctx)
        requires requires(const T& e) { FieldTraits<T>::Check(e, ctx); }
    {
        for (size_t i = 0; i < v.size(); ++i) {
            ScopedPath p(ctx, "[" + std::to_string(i) + "]");
            FieldTraits<T>::Check(v[i], ctx);
        }
    }
};

template <class T, size_t N>
struct FieldTraits<std::array<T, N>> {
    static void Read(const nlohmann::json& j, std::array<T, N>& v, ReadContext& ctx) {
        if (JsonArraySize(j) != N)
            return ctx.Error("expected an array of " + std::to_string(N) + ", found " + JsonKind(j));
        for (size_t i = 0; i < N; ++i) {
            ScopedPath p(ctx, "[" + std::to_string(i) + "]");
            FieldTraits<T>::Read(JsonAt(j, i), v[i], ctx);
        }
    }
    static void Copy(const std::array<T, N>& a, std::array<T, N>& b, const CloneMap& m) {
        for (size_t i = 0; i < N; ++i) FieldTraits<T>::Copy(a[i], b[i], m);
    }
};

// A value that may be left out (null when it is not authored).
template <class T>
struct FieldTraits<std::optional<T>> {
    static void Read(const nlohmann::json& j, std::optional<T>& v, ReadContext& ctx) {
        if (JsonIsNull(j)) return v.reset();
        FieldTraits<T>::Read(j, v.emplace(), ctx);
    }
    static void Copy(const std::optional<T>& a, std::optional<T>& b, const CloneMap&) { b = a; }
};

// {"name": value, ...}: entries by name.
template <class T>
struct FieldTraits<std::map<std::string, T>> {
    static void Read(const nlohmann::json& j, std::map<std::string, T>& v, ReadContext& ctx) {
        if (!JsonIsObject(j)) return ctx.Error("expected an object of named entries, found " + JsonKind(j));
        v.clear();
        struct Into {
            std::map<std::string, T>& v;
            ReadContext& ctx;
        } into{v, ctx};
        JsonForEachMember(j, &into, [](void* self, const std::string& key, const nlohmann::json& value) {
            Into& in = *static_cast<Into*>(self);
            ScopedPath p(in.ctx, key);
            FieldTraits<T>::Read(value, in.v[key], in.ctx);
        });
    }
    static void Copy(const std::map<std::string, T>& a, std::map<std::string, T>& b, const CloneMap& m) {
        b.clear();
        for (const auto& [k, x] : a) FieldTraits<T>::Copy(x, b[k], m);
    }
};

// Plain records describe their fields with a static Describe(Schema<T>&).
template <class T>
concept DescribedRecord = requires(Schema<T>& s) { T::Describe(s); } && !std::is_base_of_v<Object, T>;

template <DescribedRecord T>
struct FieldTraits<T> {
    static void Read(const nlohmann::json& j, T& v, ReadContext& ctx);
    static void Copy(const T& a, T& b, const CloneMap& m);
    static void Check(const T& v, ReadContext& ctx);
};

// References to objects, components, templates and assets.
template <class T>
struct FieldTraits<Ref<T>> {
    static void Read(const nlohmann::json& j, Ref<T>& v, ReadContext& ctx) {
        if (JsonIsNull(j)) {
            v.Reset();
            return;
        }
        Ref<T>* dst = &v;
        ctx.ResolveLater(j, std::is_base_of_v<Asset, T>, T::kTypeName, &PickTarget,
                         [dst](ObjectId id) { *dst = Ref<T>::FromId(id); });
    }
    static void Copy(const Ref<T>& a, Ref<T>& b, const CloneMap& m) { b = Ref<T>::FromId(m.Map(a.Id())); }
    static Object* PickTarget(Object* named);
};

// ---- schemas ----------------------------------------------------------------------

template <class M>
concept SizedField = requires(const M& m) { m.size(); };
template <class M>
concept CheckedField = requires(const M& m, ReadContext& ctx) { FieldTraits<M>::Check(m, ctx); };

// A field of T stored in the member `member` of type M (of T or one of its bases C).
template <class T, class M, class C>
class MemberField : public FieldInfo {
public:
    MemberField(std::string n, M C::*member) : FieldInfo(std::move(n)), member_(member) {}
    void Read(const nlohmann::json& j, void* o, ReadContext& ctx) const override {
        FieldTraits<M>::Read(j, Of(o), ctx);
    }
    void Copy(const void* a, void* b, const CloneMap& m) const override {
        FieldTraits<M>::Copy(Of(a), Of(b), m);
    }
    void Check(const void* o, ReadContext& ctx) const override {
        if constexpr (CheckedField<M>) FieldTraits<M>::Check(Of(o), ctx);
    }
    std::optional<size_t> Length(const void* o) const override {
        if constexpr (SizedField<M>) return Of(o).size();
        return std::nullopt;
    }
    std::optional<long long> IntValue(const void* o) const override {
        if constexpr (std::is_integral_v<M> && !std::is_same_v<M, bool>) return static_cast<long long>(Of(o));
        return std::nullopt;
    }
    bool Integral() const override { return std::is_integral_v<M> && !std::is_same_v<M, bool>; }
    int Channels() const override {
        if constexpr (std::is_same_v<M, float>) return 1;
        if constexpr (std::is_same_v<M, glm::vec2>) return 2;
        if constexpr (std::is_same_v<M, glm::vec3>) return 3;
        if constexpr (std::is_same_v<M, glm::vec4>) return 4;
        return 0;
    }
    void SetChannels(void* o, const glm::vec4& v, unsigned mask) const override {
        if constexpr (std::is_same_v<M, float>) {
            if (mask & 1u) Of(o) = v.x;
        } else if constexpr (std::is_same_v<M, glm::vec2> || std::is_same_v<M, glm::vec3> || std::is_same_v<M, glm::vec4>) {
            M& m = Of(o);
            for (int i = 0; i < M::length(); ++i)
                if (mask & (1u << i)) m[i] = v[i];
        }
    }

private:
    M& Of(void* o) const { return static_cast<T*>(o)->*member_; }
    const M& Of(const void* o) const { return static_cast<const T*>(o)->*member_; }
    M C::*member_;
};

// A field copied on clone but never authored.
template <class T, class M, class C>
class CopiedField : public MemberField<T, M, C> {
public:
    using MemberField<T, M, C>::MemberField;
    void Read(const nlohmann::json&, void*, ReadContext&) const override {}
    void Check(const void*, ReadContext&) const override {}
    int Channels() const override { return 0; }
};

// A field read by a function of the record's own; copying is left to the record.
template <class T>
class CustomField : public FieldInfo {
public:
    using ReadFn = void (*)(const nlohmann::json&, T&, ReadContext&);
    CustomField(std::string n, ReadFn read) : FieldInfo(std::move(n)), read_(read) { late = true; }
    void Read(const nlohmann::json& j, void* o, ReadContext& ctx) const override { read_(j, *static_cast<T*>(o), ctx); }
    void Copy(const void*, void*, const CloneMap&) const override {}

private:
    ReadFn read_;
};

// A field of a record member of T, shown as a field of T.
template <class T, class R, class C>
class InlineField : public FieldInfo {
public:
    InlineField(const FieldInfo& inner, R C::*member) : FieldInfo(inner), inner_(inner), member_(member) {}
    void Read(const nlohmann::json& j, void* o, ReadContext& ctx) const override { inner_.Read(j, Of(o), ctx); }
    void Copy(const void* a, void* b, const CloneMap& m) const override { inner_.Copy(Of(a), Of(b), m); }
    void Check(const void* o, ReadContext& ctx) const override { inner_.Check(Of(o), ctx); }
    std::optional<size_t> Length(const void* o) const override { return inner_.Length(Of(o)); }
    std::optional<long long> IntValue(const void* o) const override { return inner_.IntValue(Of(o)); }
    bool Integral() const override { return inner_.Integral(); }
    int Channels() const override { return inner_.Channels(); }
    void SetChannels(void* o, const glm::vec4& v, unsigned mask) const override { inner_.SetChannels(Of(o), v, mask); }

private:
    R* Of(void* o) const { return &(static_cast<T*>(o)->*member_); }
    const R* Of(const void* o) const { return &(static_cast<const T*>(o)->*member_); }
    const FieldInfo& inner_;
    R C::*member_;
};

template <class T>
class Schema {
public:
    explicit Schema(TypeInfo& info) : info_(info) {}

    template <class B>
    Schema& Base() {
        info_.base = &TypeRegistry::Instance().Ensure<B>();
        CheckOneList();
        return *this;
    }
    // The world keeps a list of the enabled behaviours of this type and of the types
    // derived from it (World::Enabled<T>), so per-frame code can walk them without
    // searching the scene. A type whose base is listed is in that list already.
    Schema& ListEnabled() {
        if (info_.enabledList < 0) info_.enabledList = TypeRegistry::Instance().NewEnabledList();
        CheckOneList();
        return *this;
    }
    // An authored field, read from JSON under `name` and copied when cloning.
    template <class M, class C>
    Schema& Field(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        info_.ownFields.push_back(std::make_unique<MemberField<T, M, C>>(name, member));
        return *this;
    }
    // A field kept on clone but not authored (runtime state that copies carry).
    template <class M, class C>
    Schema& Copied(M C::*member) {
        info_.ownFields.push_back(
            std::make_unique<CopiedField<T, M, C>>(std::string("~") + std::to_string(info_.ownFields.size()), member));
        return *this;
    }
    // Marks the field declared last: a list indexed by a level of `kind`...
    Schema& PerLevel(const char* kind) {
        Last().perLevel = kind;
        return *this;
    }
    // ...an int that sets a level of `kind`...
    Schema& SetsLevel(const char* kind) {
        Last().setsLevel = kind;
        return *this;
    }
    // ...a field that must be authored...
    Schema& Required() {
        Last().required = true;
        return *this;
    }
    // ...a number with bounds (inclusive; Above excludes its bound).
    Schema& Min(double v) {
        Last().min = v;
        return *this;
    }
    Schema& Above(double v) {
        Last().min = v;
        Last().aboveMin = true;
        return *this;
    }
    Schema& Max(double v) {
        Last().max = v;
        return *this;
    }
    Schema& Range(double lo, double hi) { return Min(lo).Max(hi); }
    // A field with a reader of its own, for a format the field traits cannot say (it
    // depends on another field, or is one of several shapes). Read after the plain
    // fields; the value it writes is copied with the record.
    Schema& Custom(const char* name, void (*read)(const nlohmann::json&, T&, ReadContext&)) {
        info_.ownFields.push_back(std::make_unique<CustomField<T>>(name, read));
        return *this;
    }
    // The fields of a record member authored as fields of T itself (flat in the JSON).
    template <class R, class C>
    Schema& Inline(R C::*member);
    // A record's last step after its fields were read without problems (see afterRead).
    Schema& AfterRead(void (*fn)(T&, const nlohmann::json&, ReadContext&)) {
        info_.afterRead.push_back([fn](void* o, const nlohmann::json& j, ReadContext& ctx) { fn(*static_cast<T*>(o), j, ctx); });
        return *this;
    }
    // The name used in messages ("expected a field of a model part, ...").
    Schema& Named(const char* name) {
        info_.name = name;
        return *this;
    }
    // A check of the whole value, run at every load once its file's references are set;
    // it reports through ctx.Error, at the value's JSON path.
    Schema& Validate(void (*check)(const T&, ReadContext&)) {
        info_.validators.push_back([check](const void* o, ReadContext& ctx) { check(*static_cast<const T*>(o), ctx); });
        return *this;
    }
    // An operation callable by name (delayed calls, animation events, UI bindings).
    Schema& Op(const char* name, void (T::*fn)()) {
        info_.operations.push_back({name, [fn](Object& o) { (static_cast<T&>(o).*fn)(); }});
        return *this;
    }

    // An authoring check that --check-content runs on every loaded component of T.
    Schema& Check(void (T::*fn)(ContentCheck&) const) {
        info_.checks.push_back([fn](const Component& c, ContentCheck& check) { (static_cast<const T&>(c).*fn)(check); });
        return *this;
    }

private:
    // A behaviour keeps one list slot, so at most one type of its chain can be listed.
    void CheckOneList() const {
        if (info_.enabledList >= 0 && info_.base && info_.base->EnabledList() >= 0)
            throw std::logic_error(info_.name + " lists its enabled instances, but a base type already does");
    }
    FieldInfo& Last() {
        if (info_.ownFields.empty()) throw std::logic_error("a field marker needs a field before it");
        return *info_.ownFields.back();
    }
    TypeInfo& info_;
};

template <class T>
const TypeInfo& TypeRegistry::Ensure() {
    if (const TypeInfo* t = Find(std::type_index(typeid(T)))) return *t;
    TypeInfo& info = Add(T::kTypeName, typeid(T));
    if constexpr (std::is_base_of_v<Asset, T>) {
        info.isAsset = true;
        if constexpr (!std::is_abstract_v<T>) info.makeAsset = [] { return std::unique_ptr<Asset>(new T()); };
    } else if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        info.addTo = [](GameObject& go) -> Component* { return go.template AddComponent<T>(); };
    }
    Schema<T> s(info);
    T::Describe(s);
    return info;
}

// Records: a tiny TypeInfo-free reader over the same Schema.
template <class T>
struct RecordSchemaHolder {
    static const TypeInfo& Get() {
        static TypeInfo info = [] {
            TypeInfo i;
            i.name = typeid(T).name();  // Describe names it for messages
            Schema<T> s(i);
            T::Describe(s);
            return i;
        }();
        return info;
    }
};

void ReadFieldsFromJson(const TypeInfo& type, const nlohmann::json& j, void* object, ReadContext& ctx,
                        bool rejectUnknown = true);
// Reads a record's fields from a JSON object and runs its afterRead steps.
void ReadRecordJson(const TypeInfo& type, const nlohmann::json& j, void* object, ReadContext& ctx);

template <class T>
template <class R, class C>
Schema<T>& Schema<T>::Inline(R C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    std::vector<const FieldInfo*> fields;
    const TypeInfo& record = RecordSchemaHolder<R>::Get();
    record.AllFields(fields);
    for (const FieldInfo* f : fields) info_.ownFields.push_back(std::make_unique<InlineField<T, R, C>>(*f, member));
    for (const auto& v : record.validators)
        info_.validators.push_back([v, member](const void* o, ReadContext& ctx) { v(&(static_cast<const T*>(o)->*member), ctx); });
    return *this;
}
// Runs the checks of every field (under its name) and of the type and its bases.
void CheckFields(const TypeInfo& type, const void* object, ReadContext& ctx);

template <DescribedRecord T>
void FieldTraits<T>::Read(const nlohmann::json& j, T& v, ReadContext& ctx) {
    ReadRecordJson(RecordSchemaHolder<T>::Get(), j, &v, ctx);
}
template <DescribedRecord T>
void FieldTraits<T>::Check(const T& v, ReadContext& ctx) {
    CheckFields(RecordSchemaHolder<T>::Get(), &v, ctx);
}
template <DescribedRecord T>
void FieldTraits<T>::Copy(const T& a, T& b, const CloneMap& m) {
    if constexpr (std::is_copy_assignable_v<T>) b = a;  // what custom readers wrote; references remapped below
    RecordSchemaHolder<T>::Get().CopyFields(&a, &b, m);
}

template <class T>
Object* FieldTraits<Ref<T>>::PickTarget(Object* named) {
    if constexpr (std::is_base_of_v<Asset, T>) {
        return dynamic_cast<T*>(named);
    } else if constexpr (std::is_same_v<T, GameObject>) {
        return dynamic_cast<GameObject*>(named);
    } else {
        auto* go = dynamic_cast<GameObject*>(named);
        return go ? go->GetComponent<T>() : nullptr;
    }
}

}  // namespace sw
