/*
 * Reports problems under the current JSON path and queues references with a copy of that path,
 * since path_ has moved on by the time they are resolved.
 */
#include "engine/content/JsonReadContext.h"

#include "engine/core/ValueReader.h"

namespace sw {

std::string JsonReadContext::PathText() const { return JsonPathText(path_); }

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
