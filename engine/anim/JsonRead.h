#pragma once
// Small helpers for reading animation assets from JSON. Every failure throws
// std::runtime_error whose text names the JSON path, what was expected and what was found.
#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>
#include <string_view>

namespace sw::animjson {

using Json = nlohmann::json;

[[noreturn]] void Fail(const std::string& path, std::string_view expected, const Json& found);
[[noreturn]] void Fail(const std::string& path, std::string_view message);

// "a.b" / "a[3]" style path building.
std::string Key(const std::string& path, std::string_view key);
std::string Index(const std::string& path, size_t index);

void ExpectObject(const Json& j, const std::string& path);
void ExpectArray(const Json& j, const std::string& path);

// Required member of an object (the object itself must already be checked).
const Json& Member(const Json& obj, std::string_view key, const std::string& path);
// Null when absent.
const Json* Optional(const Json& obj, std::string_view key);

float Number(const Json& j, const std::string& path);
int Integer(const Json& j, const std::string& path);
bool Boolean(const Json& j, const std::string& path);
std::string String(const Json& j, const std::string& path);

float NumberOr(const Json& obj, std::string_view key, float fallback, const std::string& path);
bool BooleanOr(const Json& obj, std::string_view key, bool fallback, const std::string& path);

// Case-insensitive match of a string member against a list of names; returns the index.
int OneOf(const Json& j, const std::string& path, std::initializer_list<std::string_view> names);

// Prefixes an error from a nested parse with where the asset came from.
std::string WithOrigin(std::string_view origin, const std::string& message);

}  // namespace sw::animjson
