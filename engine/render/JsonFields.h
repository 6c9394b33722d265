/*
 * Reads typed values out of a parsed JSON object and throws std::runtime_error at the first one
 * that does not fit. The caller passes the path of the object it holds, and the readers extend it
 * with Child as they go down, so Fail can name the exact spot. An absent key gives the fallback,
 * while a key that is present with the wrong type, null included, is an error. Check the object
 * with RequireObject first, because find on a non-object finds nothing and every field would
 * quietly take its fallback.
 */
#pragma once
// Small readers for authored JSON that name the JSON path of whatever is wrong:
// "/parts/2/color: expected an array of 3 or 4 numbers, found \"red\"".
#include <initializer_list>
#include <stdexcept>
#include <string>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace sw::json_fields {

using nlohmann::json;

// Being noreturn, it lets callers use the value right after their check. Long values are cut to 57
// characters plus "...", 60 in all.
[[noreturn]] inline void Fail(const std::string& path, const std::string& expected, const json& found) {
    std::string shown = found.dump();
    if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
    throw std::runtime_error(path + ": expected " + expected + ", found " + shown);
}

// The root path is the empty string: "" becomes "/parts", then "/parts/2".
inline std::string Child(const std::string& path, const std::string& key) { return path + "/" + key; }
inline std::string Child(const std::string& path, size_t index) { return path + "/" + std::to_string(index); }

// Returns the same object it was given, so the check can wrap an expression; the root is shown as
// "/".
inline const json& RequireObject(const json& j, const std::string& path) {
    if (!j.is_object()) Fail(path.empty() ? "/" : path, "an object", j);
    return j;
}

// Rejects keys outside `allowed`, so a misspelt field is reported instead of ignored.
inline void CheckKeys(const json& obj, const std::string& path, std::initializer_list<const char*> allowed) {
    // Needs an object, since key() throws on array elements. Only the first unknown key is
    // reported.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || it.key() == a;
        if (!ok) {
            std::string list;
            for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
            Fail(Child(path, it.key()), "no such field (known: " + list + ")", it.value());
        }
    }
}

// Takes integers as well as decimals, so 1 and 1.0 both work.
inline float Number(const json& j, const std::string& path) {
    if (!j.is_number()) Fail(path, "a number", j);
    return j.get<float>();
}

inline float ReadFloat(const json& obj, const char* key, const std::string& path, float fallback) {
    auto it = obj.find(key);
    return it == obj.end() ? fallback : Number(*it, Child(path, key));
}

// lo and hi are inclusive and do not apply to the fallback. Comparing as long long stops
// 4294967297 from being narrowed to 1 and accepted.
inline int ReadInt(const json& obj, const char* key, const std::string& path, int fallback, int lo, int hi) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (!it->is_number_integer() || it->get<long long>() < lo || it->get<long long>() > hi)
        Fail(Child(path, key), "an integer from " + std::to_string(lo) + " to " + std::to_string(hi), *it);
    return it->get<int>();
}

inline bool ReadBool(const json& obj, const char* key, const std::string& path, bool fallback) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (!it->is_boolean()) Fail(Child(path, key), "true or false", *it);
    return it->get<bool>();
}

inline glm::vec3 Vec3(const json& j, const std::string& path) {
    if (!j.is_array() || j.size() != 3) Fail(path, "an array of 3 numbers", j);
    // Braces evaluate left to right, so the first bad component is the one reported.
    return {Number(j[0], Child(path, 0)), Number(j[1], Child(path, 1)), Number(j[2], Child(path, 2))};
}

inline glm::vec3 ReadVec3(const json& obj, const char* key, const std::string& path, glm::vec3 fallback) {
    auto it = obj.find(key);
    return it == obj.end() ? fallback : Vec3(*it, Child(path, key));
}

// [r, g, b] or [r, g, b, a], components 0..1.
inline glm::vec4 Colour(const json& j, const std::string& path) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) Fail(path, "an array of 3 or 4 numbers", j);
    // Starting from ones makes a three-number colour opaque: [0.2, 0.4, 0.6] gives an alpha of 1.
    glm::vec4 c(1.0f);
    for (size_t i = 0; i < j.size(); ++i) c[int(i)] = Number(j[i], Child(path, i));
    return c;
}

}  // namespace sw::json_fields
