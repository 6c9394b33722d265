#pragma once
// Parses one content file. Any JSON problem, a syntax error or a number too large for a
// double (1e400), comes back as one message with the JSON path where parsing stopped,
// never as an exception.
#include <istream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace sw {

// The document, or nothing with `problem` set to "path: expected ..., found ..." (or
// "expected ..., found ..." when the problem is at the top of the document).
std::optional<nlohmann::json> ParseContentJson(std::istream& in, std::string& problem);

}  // namespace sw
