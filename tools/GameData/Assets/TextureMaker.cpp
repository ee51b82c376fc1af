// MakeTexture: one entry of "textures" drawn into RGBA texels by its source
// (svg, label, gradient or flat), then converted into the entry's format.

#include <cmath>
#include <map>

#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/GameData/Assets/AssetMakers.h"
#include "tools/GameData/Assets/DescriptionValues.h"
#include "tools/GameData/Assets/LabelRasterizer.h"
#include "tools/GameData/Assets/SvgRasterizer.h"

namespace
{
enum
{
    kLargestSide = 2048
};

bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

bool ReadSize(const nlohmann::json& description, int& width, int& height, std::vector<std::string>& errors)
{
    const nlohmann::json* size = description.contains("size") ? &description["size"] : nullptr;
    if (size == nullptr || !size->is_array() || size->size() != 2 || !(*size)[0].is_number_integer() ||
        !(*size)[1].is_number_integer())
    {
        errors.push_back("size must be [width, height] in whole texels");
        return false;
    }
    width = (*size)[0].get<int>();
    height = (*size)[1].get<int>();
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || width > kLargestSide || height > kLargestSide)
    {
        errors.push_back("size " + std::to_string(width) + " x " + std::to_string(height) +
                         " is not a power of two on each side (1 to " + std::to_string(kLargestSide) + ")");
        return false;
    }
    return true;
}

bool DrawFlat(const nlohmann::json& description, std::vector<RGBA8>& texels, std::vector<std::string>& errors)
{
    RGBA8 colour;
    if (!ReadColour(description, "flat", colour, errors))
        return false;
    std::fill(texels.begin(), texels.end(), colour);
    return true;
}

// Stops at positions from 0 to 1: from the bottom edge up (vertical) or
// from the left edge across (horizontal); each texel takes the colour at
// its centre.
bool DrawGradient(const nlohmann::json& description, int width, int height, std::vector<RGBA8>& texels,
                  std::vector<std::string>& errors)
{
    const nlohmann::json& gradient = description["gradient"];
    if (!ExpectObject(gradient, "gradient", errors) || !CheckKnownFields(gradient, {"direction", "stops"}, errors))
        return false;
    int direction = 0;
    if (!ReadChoice(gradient, "direction", {"vertical", "horizontal"}, 0, direction, errors))
        return false;
    const nlohmann::json* stops = gradient.contains("stops") ? &gradient["stops"] : nullptr;
    if (stops == nullptr || !stops->is_array() || stops->size() < 2)
    {
        errors.push_back("gradient.stops must list two or more [position, colour] pairs");
        return false;
    }
    std::vector<std::pair<double, RGBA8>> points;
    for (const nlohmann::json& stop : *stops)
    {
        RGBA8 colour;
        if (!stop.is_array() || stop.size() != 2 || !stop[0].is_number() || !ParseColour(stop[1], colour))
        {
            errors.push_back("gradient.stops: each stop is [position, \"#rrggbb\"]");
            return false;
        }
        const double position = stop[0].get<double>();
        if (position < 0 || position > 1 || (!points.empty() && position < points.back().first))
        {
            errors.push_back("gradient.stops: positions must rise from 0 to 1");
            return false;
        }
        points.emplace_back(position, colour);
    }
    const auto colourAt = [&](double t) {
        if (t <= points.front().first)
            return points.front().second;
        for (size_t i = 1; i < points.size(); ++i)
        {
            if (t <= points[i].first)
            {
                const double span = points[i].first - points[i - 1].first;
                const double f = span > 0 ? (t - points[i - 1].first) / span : 1.0;
                const RGBA8 a = points[i - 1].second, b = points[i].second;
                const auto mix = [f](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (y - x) * f)); };
                return RGBA8{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
            }
        }
        return points.back().second;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double t = direction == 0 ? (height - y - 0.5) / height : (x + 0.5) / width;
            texels[size_t(y) * size_t(width) + size_t(x)] = colourAt(t);
        }
    return true;
}

bool DrawSvg(const nlohmann::json& description, const std::string& contentDir, int width, int height,
             std::vector<RGBA8>& texels, std::vector<std::string>& errors)
{
    std::string file;
    if (!ReadString(description, "svg", file, errors))
        return false;
    std::string text;
    if (file.find("..") != std::string::npos || !ReadStringFromFile(text, PathJoin(contentDir, file)))
    {
        errors.push_back("svg \"" + file + "\" cannot be read");
        return false;
    }
    std::map<std::string, std::string> values;
    if (description.contains("vars"))
    {
        const nlohmann::json& vars = description["vars"];
        if (!ExpectObject(vars, "vars", errors))
            return false;
        for (const auto& [name, value] : vars.items())
        {
            if (value.is_string())
                values[name] = value.get<std::string>();
            else if (value.is_number())
                values[name] = value.dump();
            else
            {
                errors.push_back("vars." + name + " must be a string or a number");
                return false;
            }
        }
    }
    std::string document;
    std::vector<std::string> faults;
    if (!SubstituteSvgVariables(text, values, document, faults) || !CheckSvgIsSelfContained(document, faults))
    {
        for (const std::string& fault : faults)
            errors.push_back(file + ": " + fault);
        return false;
    }
    std::string error;
    if (!RasterizeSvg(document, width, height, texels, error))
    {
        errors.push_back(file + ": " + error);
        return false;
    }
    return true;
}

bool DrawLabel(const nlohmann::json& description, int width, int height, std::vector<RGBA8>& texels,
               std::vector<std::string>& errors)
{
    const nlohmann::json& label = description["label"];
    if (!ExpectObject(label, "label", errors) ||
        !CheckKnownFields(label, {"text", "font", "size", "color", "background", "align"}, errors))
        return false;
    std::string text;
    LabelStyle style;
    double size = 0;
    int align = 1;
    bool read = ReadString(label, "text", text, errors);
    read = ReadFontFile(label, "font", style.fontPath, errors) && read;
    read = ReadNumber(label, "size", 4, 512, size, errors) && read;
    read = ReadColour(label, "color", style.colour, errors) && read;
    if (label.contains("background"))
        read = ReadColour(label, "background", style.background, errors) && read;
    read = ReadChoice(label, "align", {"left", "center", "right"}, 1, align, errors) && read;
    if (!read)
        return false;
    style.pixelSize = int(size);
    style.align = LabelStyle::Align(align);
    std::string error;
    if (!RasterizeLabel(text, style, width, height, texels, error))
    {
        errors.push_back("label: " + error);
        return false;
    }
    return true;
}
} // namespace

bool MakeTexture(const nlohmann::json& description, const std::string& contentDir, Texture2D& out,
                 std::vector<std::string>& errors)
{
    if (!ExpectObject(description, "a texture", errors) ||
        !CheckKnownFields(description,
                          {"size", "format", "wrap", "filter", "mipmaps", "svg", "vars", "label", "gradient", "flat"},
                          errors))
        return false;
    int width = 0, height = 0, format = 0, wrap = 0, filter = 0;
    bool read = ReadSize(description, width, height, errors);
    read = ReadChoice(description, "format", {"RGBA32", "RGB565", "RGBA4444", "Alpha8"}, -1, format, errors) && read;
    read = ReadChoice(description, "wrap", {"clamp", "repeat"}, 0, wrap, errors) && read;
    read = ReadChoice(description, "filter", {"bilinear", "point"}, 0, filter, errors) && read;
    bool mipmaps = false;
    read = ReadOptionalBool(description, "mipmaps", false, mipmaps, errors) && read;

    static const char* const kSources[] = {"svg", "label", "gradient", "flat"};
    int source = -1, sources = 0;
    for (int i = 0; i < 4; ++i)
        if (description.contains(kSources[i]))
            source = i, ++sources;
    if (sources != 1)
    {
        errors.push_back("a texture has exactly one source: svg, label, gradient or flat");
        return false;
    }
    if (!read)
        return false;

    std::vector<RGBA8> texels(size_t(width) * size_t(height));
    switch (source)
    {
    case 0: read = DrawSvg(description, contentDir, width, height, texels, errors); break;
    case 1: read = DrawLabel(description, width, height, texels, errors); break;
    case 2: read = DrawGradient(description, width, height, texels, errors); break;
    default: read = DrawFlat(description, texels, errors); break;
    }
    if (!read)
        return false;

    // The engine's 16-bit four-channel format is its ARGB4444.
    static const int kFormats[] = {kTexFormatRGBA32, kTexFormatRGB565, kTexFormatARGB4444, kTexFormatAlpha8};
    if (!out.InitTexture(width, height, kFormats[format], mipmaps ? Texture2D::kMipMapFlag : 0, 1))
    {
        errors.push_back("the texture could not be made");
        return false;
    }
    // Drawn top row first; textures keep the bottom row first.
    ImageReference drawn(width, height, width * 4, kTexFormatRGBA32, texels.data());
    FlipImageVertically(drawn);
    ImageReference level;
    out.GetImageReference(&level, 0, 0);
    BlitImage(level, drawn, 0);
    if (mipmaps)
        out.RebuildMipMap();
    out.GetSettings().m_WrapMode = wrap == 0 ? kTexWrapClamp : kTexWrapRepeat;
    out.GetSettings().m_FilterMode = filter == 0 ? kTexFilterBilinear : kTexFilterNearest;
    return true;
}
