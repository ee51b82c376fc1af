#pragma once
// Reading the plain values of an asset description: numbers in a range,
// names from a fixed list and "#rrggbb" / "#rrggbbaa" colours. Each reader
// appends one bare message naming the field when the value is absent or
// wrong, and leaves its result unchanged then.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct RGBA8
{
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// The description must be an object; false (with a message) otherwise.
bool ExpectObject(const nlohmann::json& value, const std::string& what, std::vector<std::string>& errors);

// A number within [minimum, maximum]. Absent: fallback when one is given,
// else an error.
bool ReadNumber(const nlohmann::json& object, const char* field, double minimum, double maximum, double& out,
                std::vector<std::string>& errors);
bool ReadOptionalNumber(const nlohmann::json& object, const char* field, double minimum, double maximum,
                        double fallback, double& out, std::vector<std::string>& errors);
bool ReadString(const nlohmann::json& object, const char* field, std::string& out, std::vector<std::string>& errors);
// One of names; out is its index.
bool ReadChoice(const nlohmann::json& object, const char* field, std::initializer_list<const char*> names,
                int fallback, int& out, std::vector<std::string>& errors);

// "#rrggbb" (opaque) or "#rrggbbaa".
bool ParseColour(const nlohmann::json& value, RGBA8& out);
bool ReadColour(const nlohmann::json& object, const char* field, RGBA8& out, std::vector<std::string>& errors);

// A font file named by a description ("DejaVuSans-Bold.ttf"): one of the
// packaged fonts of the build machine's font folder. False for a name that
// is a path or names no file there.
bool ReadFontFile(const nlohmann::json& object, const char* field, std::string& path,
                  std::vector<std::string>& errors);

bool ReadOptionalBool(const nlohmann::json& object, const char* field, bool fallback, bool& out,
                      std::vector<std::string>& errors);

// A message per field of object that is not among known ("no field \"x\"").
bool CheckKnownFields(const nlohmann::json& object, std::initializer_list<const char*> known,
                      std::vector<std::string>& errors);
