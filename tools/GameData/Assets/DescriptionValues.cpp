/*
 * Checks the values of a parsed JSON description and turns them into numbers, strings, list
 * indices, flags and colours. A reader takes the object and a field name, tests presence, type and
 * range in that order, and writes its result only once the value has passed. The stricter readers
 * lean on the simpler ones: ReadNumber on ReadOptionalNumber, ReadChoice and ReadFontFile on
 * ReadString. Colours are tried as text, as a packed word and then as an array; those readers hand
 * back a single error text, which ReadColour puts the field's name before.
 */
#include "tools/GameData/Assets/DescriptionValues.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Runtime/Utilities/File.h"

bool ExpectObject(const nlohmann::json& value, const std::string& what, std::vector<std::string>& errors)
{
    if (value.is_object())
        return true;
    errors.push_back(what + " must be an object");
    return false;
}

namespace
{
// std::to_string writes six decimals, so 60 comes as "60.000000", is cut to "60." and then to
// "60", while 0.5 stays "0.5". The point stops the search for zeros, so those of 3600 itself are
// kept.
std::string FormatLimit(double value)
{
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}
} // namespace

bool ReadOptionalNumber(const nlohmann::json& object, const char* field, double minimum, double maximum,
                        double fallback, double& out, std::vector<std::string>& errors)
{
    if (!object.contains(field))
    {
        out = fallback;
        return true;
    }
    const nlohmann::json& value = object[field];
    if (!value.is_number())
    {
        errors.push_back(std::string(field) + " must be a number");
        return false;
    }
    const double number = value.get<double>();
    // Written as a negated "inside" test so that a NaN, for which both comparisons are false, is
    // refused too.
    if (!(number >= minimum && number <= maximum))
    {
        errors.push_back(std::string(field) + " " + FormatLimit(number) + " is outside " + FormatLimit(minimum) +
                         " to " + FormatLimit(maximum));
        return false;
    }
    out = number;
    return true;
}

bool ReadNumber(const nlohmann::json& object, const char* field, double minimum, double maximum, double& out,
                std::vector<std::string>& errors)
{
    if (!object.contains(field))
    {
        errors.push_back(std::string("no ") + field);
        return false;
    }
    // The field is known to be there, so the fallback of 0 is never used.
    return ReadOptionalNumber(object, field, minimum, maximum, 0, out, errors);
}

bool ReadString(const nlohmann::json& object, const char* field, std::string& out, std::vector<std::string>& errors)
{
    if (!object.contains(field))
    {
        errors.push_back(std::string("no ") + field);
        return false;
    }
    if (!object[field].is_string())
    {
        errors.push_back(std::string(field) + " must be a string");
        return false;
    }
    out = object[field].get<std::string>();
    return true;
}

bool ReadChoice(const nlohmann::json& object, const char* field, std::initializer_list<const char*> names,
                int fallback, int& out, std::vector<std::string>& errors)
{
    // A negative fallback makes the field required: an absent one then goes on to ReadString,
    // which reports it as missing.
    if (!object.contains(field) && fallback >= 0)
    {
        out = fallback;
        return true;
    }
    std::string name;
    if (!ReadString(object, field, name, errors))
        return false;
    int index = 0;
    // Grows by each name that didn't match, so when the loop runs out it holds the full list for
    // the message.
    std::string allowed;
    for (const char* candidate : names)
    {
        if (name == candidate)
        {
            out = index;
            return true;
        }
        allowed += (index == 0 ? "" : ", ") + std::string(candidate);
        ++index;
    }
    errors.push_back(std::string(field) + " \"" + name + "\" is none of " + allowed);
    return false;
}

const char* const kColourForms = "[r, g, b, a] (0 to 1), \"#rrggbb\" or \"#rrggbbaa\"";

namespace
{
// At most 40 bytes for a message: a longer dump is cut to its first 37 and three dots.
std::string ShortText(const nlohmann::json& value)
{
    std::string text = value.dump();
    return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

bool HexColour(const std::string& text, RGBA8& out)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return false;
    // Alpha starts opaque and is overwritten only by the longer form. In "#ff8000" the pairs at 1,
    // 3 and 5 fill channels 0, 1 and 2 with 255, 128 and 0.
    uint8_t channels[4] = {0, 0, 0, 255};
    for (size_t i = 1; i < text.size(); i += 2)
    {
        // Both digits are tested before strtol, which by itself would take a sign or a space, as
        // in "+f". The cast is needed because isxdigit is undefined for a negative char, which a
        // byte of UTF-8 text can be.
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        channels[(i - 1) / 2] = uint8_t(std::strtol(text.substr(i, 2).c_str(), nullptr, 16));
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// The word must be the object's only field, a whole number that isn't negative and fits 32 bits,
// so the narrowing below loses nothing. For example 0x80402010 gives r 0x10, g 0x20, b 0x40 and a
// 0x80.
bool PackedColour(const nlohmann::json& value, RGBA8& out)
{
    if (!value.is_object() || value.size() != 1 || !value.contains("rgba") || !value["rgba"].is_number_unsigned() ||
        value["rgba"].get<uint64_t>() > 0xffffffffu)
        return false;
    const uint32_t word = uint32_t(value["rgba"].get<uint64_t>());
    out = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    return true;
}

// Checks the form alone; whether the numbers must lie in 0 to 1 is for ReadColourValue to judge by
// its range.
bool ArrayColour(const nlohmann::json& value, ColourValue& out)
{
    if (!value.is_array() || value.size() != 4)
        return false;
    float channels[4];
    for (size_t i = 0; i < 4; ++i)
    {
        // A float holds what it is given, not a number past its range.
        if (!value[i].is_number() || !std::isfinite(value[i].get<double>()) ||
            std::fabs(value[i].get<double>()) > double(std::numeric_limits<float>::max()))
            return false;
        channels[i] = value[i].get<float>();
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

std::string NoColour(const nlohmann::json& value)
{
    return std::string("expected a colour, ") + kColourForms + ", got " + ShortText(value);
}
} // namespace

bool ReadColourValue(const nlohmann::json& value, ColourValue& out, std::string& error, ColourRange range)
{
    RGBA8 bytes;
    if ((value.is_string() && HexColour(value.get<std::string>(), bytes)) || PackedColour(value, bytes))
    {
        // Dividing a byte by 255 can't leave 0 to 1, so these two forms skip the range test below.
        out = {bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f};
        return true;
    }
    ColourValue colour;
    if (!ArrayColour(value, colour))
    {
        error = NoColour(value);
        return false;
    }
    for (const float channel : {colour.r, colour.g, colour.b, colour.a})
    {
        // [255, 0, 0, 1] is refused here under kUnit but passes under kFloat.
        if (range == ColourRange::kUnit && !(channel >= 0.0f && channel <= 1.0f))
        {
            error = ShortText(value) + " is no colour: each of r, g, b and a is 0 to 1";
            return false;
        }
    }
    out = colour;
    return true;
}

bool ReadColourBytes(const nlohmann::json& value, RGBA8& out, std::string& error)
{
    // A colour text or word is its bytes as they are.
    if ((value.is_string() && HexColour(value.get<std::string>(), out)) || PackedColour(value, out))
        return true;
    ColourValue colour;
    if (!ReadColourValue(value, colour, error, ColourRange::kUnit))
        return false;
    // The conversion cuts off the fraction, so adding 0.5 rounds to the nearest byte: 0.25 gives
    // 64.25 and so 64, and 1 gives 255.5 and so 255. It relies on the kUnit range above, since a
    // float too large for a byte has no defined conversion.
    const auto byte = [](float channel) { return uint8_t(0.5f + channel * 255.0f); };
    out = {byte(colour.r), byte(colour.g), byte(colour.b), byte(colour.a)};
    return true;
}

bool ReadColour(const nlohmann::json& object, const char* field, RGBA8& out, std::vector<std::string>& errors)
{
    if (!object.contains(field))
    {
        errors.push_back(std::string("no ") + field);
        return false;
    }
    std::string error;
    if (!ReadColourBytes(object[field], out, error))
    {
        errors.push_back(std::string(field) + ": " + error);
        return false;
    }
    return true;
}

bool ReadFontFile(const nlohmann::json& object, const char* field, std::string& path,
                  std::vector<std::string>& errors)
{
    std::string name;
    if (!ReadString(object, field, name, errors))
        return false;
    const std::string candidate = std::string(NIVEX_FONT_FOLDER) + "/" + name;
    // A slash is refused so that a name can't lead to another folder, and an empty name because
    // the candidate would be the folder itself. The disk is asked last, for a plain name only.
    if (name.empty() || name.find('/') != std::string::npos || !FileExists(candidate))
    {
        errors.push_back(std::string(field) + " \"" + name + "\" is no font file of " + NIVEX_FONT_FOLDER);
        return false;
    }
    path = candidate;
    return true;
}

bool ReadOptionalBool(const nlohmann::json& object, const char* field, bool fallback, bool& out,
                      std::vector<std::string>& errors)
{
    if (!object.contains(field))
    {
        out = fallback;
        return true;
    }
    if (!object[field].is_boolean())
    {
        errors.push_back(std::string(field) + " must be true or false");
        return false;
    }
    out = object[field].get<bool>();
    return true;
}

// Call ExpectObject first, as MakeClip does: items() also walks an array, and its indices would be
// reported as unknown fields. The loop doesn't stop at the first stranger, so several misspelt
// fields are listed at once.
bool CheckKnownFields(const nlohmann::json& object, std::initializer_list<const char*> known,
                      std::vector<std::string>& errors)
{
    bool clean = true;
    for (const auto& [field, value] : object.items())
    {
        bool found = false;
        // field is a std::string, so this compares the characters, not the pointers.
        for (const char* name : known)
            found = found || field == name;
        if (!found)
        {
            errors.push_back("no field \"" + field + "\"");
            clean = false;
        }
    }
    return clean;
}
