#pragma once
// Reading the plain values of an asset description: numbers in a range,
// names from a fixed list and colours. Each reader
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

// A colour as every description writes it, whatever it colours (a
// component's field, a material, a skin, a texture): [r, g, b, a], "#rrggbb"
// (opaque) or "#rrggbbaa", and the packed {"rgba": N} (r in the low byte)
// of files written when a byte colour read only that.
struct ColourValue
{
    float r = 0, g = 0, b = 0, a = 1;
};
// The forms, for the messages: "[r, g, b, a] (0 to 1), ...".
extern const char* const kColourForms;
// What an array's numbers may be. A colour of a material, a texture or a
// skin, and every colour stored in bytes, takes 0 to 1 (255 for 1 is the
// usual mistake, and would draw white); a component's float colour (a light
// brighter than white) and a shader's Vector property take any number a
// float holds.
enum class ColourRange
{
    kUnit,
    kFloat,
};
// False with "expected a colour ..., got VALUE" in error, or, for a number
// outside the range, "VALUE is no colour: each of r, g, b and a is 0 to 1".
bool ReadColourValue(const nlohmann::json& value, ColourValue& out, std::string& error,
                     ColourRange range = ColourRange::kUnit);
// The colour as bytes, each channel of an array stored as
// (unsigned)(0.5 + v * 255), read as ReadColourValue reads a 0 to 1 colour.
bool ReadColourBytes(const nlohmann::json& value, RGBA8& out, std::string& error);

// The field's colour as bytes; a fault is "FIELD: " and ReadColourBytes' message.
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
