/*
 * Refuses or normalises an authored path, with the reason for a refusal left in `problem`. The
 * checks run on the text as written, before normalising, because "a/../b" would otherwise fold
 * into "b" and the ".." would go unnoticed.
 */
#include "engine/content/ContentPath.h"

#include <filesystem>

namespace sw {

std::optional<std::string> NormalizeContentPath(std::string_view path, std::string& problem) {
    const std::string quoted = "\"" + std::string(path) + "\"";
    if (path.empty()) {
        problem = "expected a path under the content folder, found an empty string";
        return std::nullopt;
    }
    if (path.find('\0') != std::string_view::npos) {
        problem = "expected a path under the content folder, found a path with a NUL character";
        return std::nullopt;
    }
    if (path.front() == '/' || path.front() == '\\' || (path.size() > 1 && path[1] == ':')) {
        problem = "expected a path relative to the content folder, found the absolute path " + quoted;
        return std::nullopt;
    }
    // Both separators count, so "..\\x" is refused as well on every platform.
    size_t start = 0;
    // Only whole segments count: "a/.." is split into "a" (0 to 1) and ".." (2 to 4) and is
    // refused, while "a..b" passes.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") {
            problem = "expected a path inside the content folder, found \"..\" in " + quoted;
            return std::nullopt;
        }
        start = end + 1;
    }
    std::string norm = std::filesystem::path(std::string(path)).lexically_normal().generic_string();
    while (norm.starts_with("./")) norm.erase(0, 2);
    // Normalising keeps a trailing slash, so "scenes/" ends up here as a folder, not a file.
    if (norm.empty() || norm == "." || norm.back() == '/') {
        problem = "expected a path of a file under the content folder, found " + quoted;
        return std::nullopt;
    }
    return norm;
}

}  // namespace sw
