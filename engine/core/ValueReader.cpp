/*
 * Fills an asset straight from a JSON value, with no content file around it. Field readers report
 * problems to a ValueReadContext, which stores each with its JSON path. ReadAsset throws them
 * together as one GameError at the end.
 */
#include "engine/core/ValueReader.h"

#include <algorithm>
#include <cctype>

namespace sw {

static bool PlainKey(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
    });
}

std::string JsonPathText(const std::vector<std::string>& path) {
    std::string out;
    for (const std::string& s : path) {
        // List readers push segments already bracketed, so they join without a dot: "clips",
        // "[2]", "name" gives clips[2].name.
        if (s.starts_with("[")) {
            out += s;
        } else if (PlainKey(s)) {
            if (!out.empty()) out += '.';
            out += s;
        } else {
            out += "[" + nlohmann::json(s).dump() + "]";
        }
    }
    return out;
}

void ValueReadContext::Error(const std::string& expectedFound) {
    const std::string where = JsonPathText(path_);
    problems_.push_back((where.empty() ? "" : where + ": ") + expectedFound);
}

void ValueReadContext::ResolveLater(const nlohmann::json&, bool, const char*, Pick, std::function<void(ObjectId)>) {
    // A null Ref is reset by its reader and doesn't get here, so null references stay valid.
    Error("expected no reference outside a content file, found one");
}

void ValueReadContext::ThrowIfAny() const {
    if (problems_.empty()) return;
    std::string all;
    for (const std::string& p : problems_) all += (all.empty() ? "" : "\n") + p;
    throw GameError(all);
}

void ReadAsset(Asset& asset, const nlohmann::json& j) {
    ValueReadContext ctx;
    const TypeInfo* type = asset.GetTypeInfo();
    if (!j.is_object()) ctx.Error("expected an asset object, found " + JsonKind(j));
    else ReadFieldsFromJson(*type, j, &asset, ctx);
    // Each stage needs the previous one error-free, so Loaded runs only on fully read, checked
    // fields.
    if (!ctx.ErrorCount()) CheckFields(*type, &asset, ctx);
    if (!ctx.ErrorCount()) asset.Loaded(ctx);
    ctx.ThrowIfAny();
}

}  // namespace sw
