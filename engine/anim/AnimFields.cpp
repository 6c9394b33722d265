#include "engine/anim/AnimFields.h"

#include <vector>

namespace sw::animfields {

void ReportNested(const std::string& message, ReadContext& ctx) {
    const size_t colon = message.find(": ");
    if (colon == std::string::npos) return ctx.Error(message);
    const std::string_view where(message.data(), colon);
    const std::string rest = message.substr(colon + 2);
    if (where == "(root)") return ctx.Error(rest);

    // "keys[1][0]" -> "keys", "[1]", "[0]": the segments the loader prints.
    std::vector<std::string> segments;
    std::string current;
    for (char c : where) {
        if (c == '.' || c == '[') {
            if (!current.empty()) segments.push_back(std::move(current));
            current.clear();
            if (c == '[') current = "[";
        } else {
            current += c;
            if (c == ']') {
                segments.push_back(std::move(current));
                current.clear();
            }
        }
    }
    if (!current.empty()) segments.push_back(std::move(current));
    for (const std::string& s : segments) ctx.PushPath(s);
    ctx.Error(rest);
    for (size_t i = 0; i < segments.size(); ++i) ctx.PopPath();
}

}  // namespace sw::animfields
