/*
 * Splits a message of the form "path: reason" and reports the reason under that path, so a nested
 * error reads like the loader's own.
 */
#include "engine/anim/AnimFields.h"

#include <vector>

namespace sw::animfields {

void ReportNested(const std::string& message, ReadContext& ctx) {
    // Only the first ": " splits the message; later ones stay in the reason, and a message without
    // one is reported whole.
    const size_t colon = message.find(": ");
    if (colon == std::string::npos) return ctx.Error(message);
    const std::string_view where(message.data(), colon);
    const std::string rest = message.substr(colon + 2);
    if (where == "(root)") return ctx.Error(rest);

    // "keys[1][0]" -> "keys", "[1]", "[0]": the segments the loader prints.
    std::vector<std::string> segments;
    size_t start = 0;
    for (size_t i = 0; i <= where.size(); ++i) {
        const bool end = i == where.size();
        if (end || where[i] == '.' || where[i] == '[') {
            if (i > start) segments.emplace_back(where.substr(start, i - start));
            // A dot is dropped but an opening bracket is kept: "a.b[2]" gives "a", "b" and "[2]".
            start = end || where[i] == '[' ? i : i + 1;
        } else if (where[i] == ']') {
            segments.emplace_back(where.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    for (const std::string& s : segments) ctx.PushPath(s);
    ctx.Error(rest);
    for (size_t i = 0; i < segments.size(); ++i) ctx.PopPath();
}

}  // namespace sw::animfields
