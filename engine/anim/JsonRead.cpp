/*
 * Turns parsed JSON values into checked C++ values, or throws with a message that pins down the
 * mismatch. A caller carries a path string along as it descends, extends it with Key or Index, and
 * passes it to a reader such as Number or OneOf. The reader tests the type before it converts, and
 * a failed test ends in Fail, which does not return. No state is kept between calls.
 */
#include "engine/anim/JsonRead.h"

#include <cctype>
#include <cmath>
#include <stdexcept>

namespace sw::animjson {

namespace {

// Text of more than 40 characters is cut to its first 37 plus "...", so a large object cannot
// flood the error message.
std::string Describe(const Json& j) {
    std::string text = j.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return std::string(j.type_name()) + " " + text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter because std::tolower is undefined for negative values, which a plain
        // char can hold for non-ASCII bytes.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

void Fail(const std::string& path, std::string_view expected, const Json& found) {
    throw std::runtime_error((path.empty() ? std::string("(root)") : path) + ": expected " + std::string(expected) +
                             ", found " + Describe(found));
}

void Fail(const std::string& path, std::string_view message) {
    throw std::runtime_error((path.empty() ? std::string("(root)") : path) + ": " + std::string(message));
}

std::string Key(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string Index(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }

void ExpectObject(const Json& j, const std::string& path) {
    if (!j.is_object()) Fail(path, "an object", j);
}

void ExpectArray(const Json& j, const std::string& path) {
    if (!j.is_array()) Fail(path, "an array", j);
}

const Json& Member(const Json& obj, std::string_view key, const std::string& path) {
    auto it = obj.find(key);
    // There is no value to show here, so a null stands in and the message ends in "found null
    // null".
    if (it == obj.end()) Fail(Key(path, key), "a value (required)", Json());
    return *it;
}

// A key that is present but holds null gives a pointer to that null. NumberOr and BooleanOr then
// fail on its type; their fallback covers an absent key only.
const Json* Optional(const Json& obj, std::string_view key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

float Number(const Json& j, const std::string& path) {
    if (!j.is_number()) Fail(path, "a number", j);
    const double v = j.get<double>();
    // Finiteness is tested after narrowing: 1e39 is a valid double but becomes infinity as a
    // float, so it is refused.
    if (!std::isfinite(static_cast<float>(v))) Fail(path, "a finite number", j);
    return static_cast<float>(v);
}

int Integer(const Json& j, const std::string& path) {
    // A number written as 3.0 is stored as floating point and is refused, even though its value is
    // whole.
    if (!j.is_number_integer()) Fail(path, "an integer", j);
    const long long v = j.get<long long>();
    if (v < INT32_MIN || v > INT32_MAX) Fail(path, "a 32-bit integer", j);
    return static_cast<int>(v);
}

bool Boolean(const Json& j, const std::string& path) {
    if (!j.is_boolean()) Fail(path, "true or false", j);
    return j.get<bool>();
}

std::string String(const Json& j, const std::string& path) {
    if (!j.is_string()) Fail(path, "a string", j);
    return j.get<std::string>();
}

float NumberOr(const Json& obj, std::string_view key, float fallback, const std::string& path) {
    const Json* v = Optional(obj, key);
    return v ? Number(*v, Key(path, key)) : fallback;
}

bool BooleanOr(const Json& obj, std::string_view key, bool fallback, const std::string& path) {
    const Json* v = Optional(obj, key);
    return v ? Boolean(*v, Key(path, key)) : fallback;
}

int OneOf(const Json& j, const std::string& path, std::initializer_list<std::string_view> names) {
    // Built before any check because both failures below, wrong type and unknown name, report the
    // same list.
    std::string expected = "one of";
    for (std::string_view n : names) expected += " " + std::string(n);
    if (!j.is_string()) Fail(path, expected, j);
    const std::string& s = j.get_ref<const std::string&>();
    int index = 0;
    for (std::string_view n : names) {
        // The position in the caller's list is the result: for the names "Linear" "Step", the text
        // "step" gives 1. Reordering a list therefore changes what callers get back.
        if (EqualsNoCase(s, n)) return index;
        ++index;
    }
    Fail(path, expected, j);
}

std::string WithOrigin(std::string_view origin, const std::string& message) {
    return origin.empty() ? message : std::string(origin) + ": " + message;
}

}  // namespace sw::animjson
