#pragma once
// Paths of content files are authored text: they must stay inside the content folder.
#include <optional>
#include <string>
#include <string_view>

namespace sw {

// The normalised form of a content-relative path ("scenes/./a.json" -> "scenes/a.json"),
// or nothing with `problem` set ("expected ..., found ...") for an empty or absolute
// path, or one with a ".." segment.
std::optional<std::string> NormalizeContentPath(std::string_view path, std::string& problem);

}  // namespace sw
