#include "engine/content/JsonReadContext.h"

#include <algorithm>
#include <cctype>

namespace sw {

static bool PlainKey(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
    });
}

std::string JsonReadContext::PathText() const {
    std::string out;
    for (const std::string& s : path_) {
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

void JsonReadContext::Error(const std::string& expectedFound) {
    ++errors_;
    std::string where = PathText();
    report_(file_ + ": " + (where.empty() ? "" : where + ": ") + expectedFound);
}

void JsonReadContext::ResolveLater(const nlohmann::json& ref, bool wantsAsset, const char* typeName, Pick pick,
                                   std::function<void(ObjectId)> assign) {
    pending_.push_back({ref, wantsAsset, typeName ? typeName : "target", pick, std::move(assign), path_});
}

}  // namespace sw
