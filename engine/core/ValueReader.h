#pragma once
// Reading described values and assets from JSON that is not part of a content file
// (values made in code, tests): the same field schema and the same messages as the
// content loader, "path: expected ..., found ...", collected and thrown as one GameError.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace sw {

// objects[2].components[0].Speed; keys that are not plain words are quoted.
std::string JsonPathText(const std::vector<std::string>& path);

// Collects problems; references cannot be resolved without a content file.
class ValueReadContext final : public ReadContext {
public:
    void Error(const std::string& expectedFound) override;
    size_t ErrorCount() const override { return problems_.size(); }
    void PushPath(std::string_view segment) override { path_.emplace_back(segment); }
    void PopPath() override { path_.pop_back(); }
    void ResolveLater(const nlohmann::json& ref, bool wantsAsset, const char* typeName, Pick pick,
                      std::function<void(ObjectId)> assign) override;
    const std::vector<std::string>& problems() const { return problems_; }
    // Throws GameError with every problem, one per line, when there is any.
    void ThrowIfAny() const;

private:
    std::vector<std::string> path_;
    std::vector<std::string> problems_;
};

// A value of a type with field traits (a record, a curve...) read from `j` and checked.
template <class T>
T ReadValue(const nlohmann::json& j) {
    T v{};
    ValueReadContext ctx;
    FieldTraits<T>::Read(j, v, ctx);
    if constexpr (CheckedField<T>)
        if (!ctx.ErrorCount()) FieldTraits<T>::Check(v, ctx);
    ctx.ThrowIfAny();
    return v;
}

// An asset's fields read from `j` (without "type"), then its Loaded step, as the content
// loader does for a file.
void ReadAsset(Asset& asset, const nlohmann::json& j);

}  // namespace sw
