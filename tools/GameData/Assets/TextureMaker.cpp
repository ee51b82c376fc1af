// MakeTexture: one entry of "textures" drawn into RGBA texels by its source
// (svg, road, label, gradient or flat), an overlay label drawn over an svg,
// road or gradient, then converted into the entry's format (ETC1 blocks
// encoded by the packaged libETC1; RGB565 dithered where the entry asks).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include <android/ETC1/etc1.h>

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
#include "tools/GameData/Jsonc.h"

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

// A gradient's stop, [position, colour]: the colour read as every colour is.
bool ReadColourStop(const nlohmann::json& stop, const char* list, RGBA8& colour, std::vector<std::string>& errors)
{
    if (!stop.is_array() || stop.size() != 2 || !stop[0].is_number())
    {
        errors.push_back(std::string(list) + ": each stop is [position, \"#rrggbb\"]");
        return false;
    }
    std::string error;
    if (!ReadColourBytes(stop[1], colour, error))
    {
        errors.push_back(std::string(list) + ": " + error);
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
        if (!ReadColourStop(stop, "gradient.stops", colour, errors))
            return false;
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
    std::string text, reason;
    if (file.find("..") != std::string::npos || !ReadContentFile(PathJoin(contentDir, file), text, reason))
    {
        errors.push_back("svg \"" + file + "\" cannot be read" + (reason.empty() ? "" : ": " + reason));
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
    // A value no placeholder takes would change nothing in the picture.
    for (const auto& [name, value] : values)
    {
        (void)value;
        if (text.find("${" + name + "}") == std::string::npos)
            faults.push_back("vars." + name + ": no ${" + name + "} in the art");
    }
    if (!SubstituteSvgVariables(text, values, document, faults) || !faults.empty() ||
        !CheckSvgIsSelfContained(document, faults))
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

bool ReadPoints(const nlohmann::json& road, const char* field, size_t perPoint, std::vector<double>& out,
                std::vector<std::string>& errors)
{
    const nlohmann::json* list = road.contains(field) ? &road[field] : nullptr;
    bool good = list != nullptr && list->is_array();
    for (size_t i = 0; good && i < list->size(); ++i)
    {
        const nlohmann::json& point = (*list)[i];
        good = point.is_array() && point.size() == perPoint;
        for (size_t k = 0; good && k < perPoint; ++k)
        {
            good = point[k].is_number();
            if (good)
                out.push_back(point[k].get<double>());
        }
    }
    if (!good)
        errors.push_back(std::string("road.") + field + " must list " +
                         (perPoint == 4 ? "[x0, y0, x1, y1] links" : "[x, y] points"));
    return good;
}

bool ReadNumbers(const nlohmann::json& road, const char* field, size_t count, std::vector<double>& out,
                 std::vector<std::string>& errors)
{
    const nlohmann::json& value = road[field];
    bool good = value.is_array() && value.size() == count;
    for (size_t i = 0; good && i < count; ++i)
        if ((good = value[i].is_number()))
            out.push_back(value[i].get<double>());
    if (!good)
        errors.push_back(std::string("road.") + field + " must list " + std::to_string(count) + " numbers");
    return good;
}

// ' fill="#rrggbb" fill-opacity="a"' (stroke, stop) for an SVG element.
std::string SvgPaint(const char* paint, const RGBA8& colour)
{
    const std::string opacity = std::string(paint) == "stop" ? "stop-opacity" : std::string(paint) + "-opacity";
    const std::string attribute = std::string(paint) == "stop" ? "stop-color" : paint;
    char text[96];
    std::snprintf(text, sizeof(text), " %s=\"#%02x%02x%02x\" %s=\"%.3f\"", attribute.c_str(), colour.r, colour.g,
                  colour.b, opacity.c_str(), colour.a / 255.0);
    return text;
}

// A chapter's road as its picture: the links of its path (which the builder
// reads from the scene file), a disc on each spot, a triangle at each
// spawn and a square at the goal, fitted into the top four fifths so the
// bottom fifth stays free for the chapter's name; world y runs up. With
// "canvas" [w, h] and "box" [x, y, w, h] the picture is a tile at that
// place of a screen-sized background (the texture spans the canvas as the
// screens' GUI matrix does), over a vertical "backdrop" of gradient stops.
bool DrawRoad(const nlohmann::json& description, int width, int height, std::vector<RGBA8>& texels,
              std::vector<std::string>& errors)
{
    const nlohmann::json& road = description["road"];
    if (!ExpectObject(road, "road", errors) ||
        !CheckKnownFields(road, {"scene", "links", "spots", "spawns", "goal", "ground", "path", "spot", "spawn",
                                 "goalColor", "canvas", "box", "backdrop"},
                          errors))
        return false;
    std::vector<double> links, spots, spawns, goal, canvas, box;
    bool read = ReadPoints(road, "links", 4, links, errors);
    read = ReadPoints(road, "spots", 2, spots, errors) && read;
    read = ReadPoints(road, "spawns", 2, spawns, errors) && read;
    read = ReadPoints(road, "goal", 2, goal, errors) && read;
    RGBA8 ground, path, spot, spawn, goalColour;
    read = ReadColour(road, "ground", ground, errors) && read;
    read = ReadColour(road, "path", path, errors) && read;
    read = ReadColour(road, "spot", spot, errors) && read;
    read = ReadColour(road, "spawn", spawn, errors) && read;
    read = ReadColour(road, "goalColor", goalColour, errors) && read;
    if (road.contains("canvas") != road.contains("box"))
    {
        errors.push_back("road: a tile gives both its canvas and its box");
        read = false;
    }
    if (road.contains("canvas"))
    {
        read = ReadNumbers(road, "canvas", 2, canvas, errors) && ReadNumbers(road, "box", 4, box, errors) && read;
        if (read && (canvas[0] <= 0 || canvas[1] <= 0 || box[2] <= 0 || box[3] <= 0))
        {
            errors.push_back("road: the canvas and the box have sides above 0");
            read = false;
        }
    }
    if (!read)
        return false;
    if (links.empty())
    {
        errors.push_back("road.links: a road has one link or more");
        return false;
    }
    if (canvas.empty())
        canvas = {double(width), double(height)}, box = {0, 0, double(width), double(height)};
    double left = links[0], right = links[0], bottom = links[1], top = links[1];
    for (size_t i = 0; i < links.size(); i += 2)
    {
        left = std::min(left, links[i]), right = std::max(right, links[i]);
        bottom = std::min(bottom, links[i + 1]), top = std::max(top, links[i + 1]);
    }
    // Laid out in canvas units; the SVG's view box maps them onto the texels.
    const double boxWidth = box[2], boxHeight = box[3];
    const double margin = 0.1 * std::min(boxWidth, boxHeight);
    const double areaWidth = boxWidth - 2 * margin, areaHeight = boxHeight * 0.8 - 2 * margin;
    const double scale = std::min(areaWidth / std::max(right - left, 1e-6), areaHeight / std::max(top - bottom, 1e-6));
    const double offsetX = box[0] + margin + (areaWidth - (right - left) * scale) / 2;
    const double offsetY = box[1] + margin + (areaHeight - (top - bottom) * scale) / 2;
    const auto number = [](double value) { return std::to_string(value); };
    const auto x = [&](double wx) { return offsetX + (wx - left) * scale; };
    const auto y = [&](double wy) { return offsetY + (top - wy) * scale; };
    const double unit = std::min(boxWidth, boxHeight) / 16.0;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                      std::to_string(height) + "\" viewBox=\"0 0 " + number(canvas[0]) + " " + number(canvas[1]) +
                      "\" preserveAspectRatio=\"none\">";
    if (road.contains("backdrop"))
    {
        const nlohmann::json& stops = road["backdrop"];
        svg += "<defs><linearGradient id=\"backdrop\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">";
        for (const nlohmann::json& stop : stops.is_array() ? stops : nlohmann::json::array())
        {
            RGBA8 colour;
            if (!ReadColourStop(stop, "road.backdrop", colour, errors))
                return false;
            svg += "<stop offset=\"" + number(stop[0].get<double>()) + "\"" + SvgPaint("stop", colour) + "/>";
        }
        svg += "</linearGradient></defs><rect width=\"" + number(canvas[0]) + "\" height=\"" + number(canvas[1]) +
               "\" fill=\"url(#backdrop)\"/>";
    }
    svg += "<rect x=\"" + number(box[0]) + "\" y=\"" + number(box[1]) + "\" width=\"" + number(boxWidth) +
           "\" height=\"" + number(boxHeight) + "\" rx=\"" + number(unit) + "\"" + SvgPaint("fill", ground) + "/>";
    svg += "<g" + SvgPaint("stroke", path) + " stroke-width=\"" + number(unit) +
           "\" stroke-linecap=\"round\" fill=\"none\">";
    for (size_t i = 0; i < links.size(); i += 4)
        svg += "<line x1=\"" + number(x(links[i])) + "\" y1=\"" + number(y(links[i + 1])) + "\" x2=\"" +
               number(x(links[i + 2])) + "\" y2=\"" + number(y(links[i + 3])) + "\"/>";
    svg += "</g>";
    for (size_t i = 0; i < spots.size(); i += 2)
        svg += "<circle cx=\"" + number(x(spots[i])) + "\" cy=\"" + number(y(spots[i + 1])) + "\" r=\"" +
               number(unit * 1.1) + "\"" + SvgPaint("fill", spot) + "/>";
    for (size_t i = 0; i < spawns.size(); i += 2)
    {
        const double cx = x(spawns[i]), cy = y(spawns[i + 1]);
        svg += "<path d=\"M" + number(cx) + " " + number(cy - unit * 1.3) + " L" + number(cx + unit * 1.2) + " " +
               number(cy + unit) + " L" + number(cx - unit * 1.2) + " " + number(cy + unit) + " Z\"" +
               SvgPaint("fill", spawn) + "/>";
    }
    for (size_t i = 0; i < goal.size(); i += 2)
        svg += "<rect x=\"" + number(x(goal[i]) - unit) + "\" y=\"" + number(y(goal[i + 1]) - unit) + "\" width=\"" +
               number(2 * unit) + "\" height=\"" + number(2 * unit) + "\"" + SvgPaint("fill", goalColour) + "/>";
    svg += "</svg>";
    std::string error;
    if (!RasterizeSvg(svg, width, height, texels, error))
    {
        errors.push_back("road: " + error);
        return false;
    }
    return true;
}

// A label's text and look, shared by a whole-texture label and an overlay:
// each field is read and reported, so one pass names every fault.
bool ReadLabelText(const nlohmann::json& label, std::string& text, LabelStyle& style, std::vector<std::string>& errors)
{
    double size = 0;
    int align = 1;
    bool read = ReadString(label, "text", text, errors);
    read = ReadFontFile(label, "font", style.fontPath, errors) && read;
    read = ReadNumber(label, "size", 4, 512, size, errors) && read;
    read = ReadColour(label, "color", style.colour, errors) && read;
    if (label.contains("background"))
        read = ReadColour(label, "background", style.background, errors) && read;
    read = ReadChoice(label, "align", {"left", "center", "right"}, 1, align, errors) && read;
    style.pixelSize = int(size);
    style.align = LabelStyle::Align(align);
    return read;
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
    if (!ReadLabelText(label, text, style, errors))
        return false;
    std::string error;
    if (!RasterizeLabel(text, style, width, height, texels, error))
    {
        errors.push_back("label: " + error);
        return false;
    }
    return true;
}
// A label laid over the drawn picture: its text (the builder writes a
// price's cost into it) in a box of the texture (the whole texture unless
// "box" [x, y, width, height] in texels from the top left), blended over
// the picture's texels. With "canvas" [w, h] the box is in canvas units of
// a picture the screens stretch over a w x h canvas: the label is drawn at
// canvas size and sampled into the texels, so its letters keep their shape
// on the screen.
bool DrawOverlay(const nlohmann::json& overlay, int width, int height, std::vector<RGBA8>& texels,
                 std::vector<std::string>& errors)
{
    if (!ExpectObject(overlay, "overlay", errors) ||
        !CheckKnownFields(overlay, {"text", "price", "font", "size", "color", "background", "align", "box", "canvas"},
                          errors))
        return false;
    if (overlay.contains("price"))
    {
        errors.push_back("overlay.price: only the game-data builder knows a guard's cost");
        return false;
    }
    std::string text;
    LabelStyle style;
    bool read = ReadLabelText(overlay, text, style, errors);
    int canvas[2] = {width, height};
    if (overlay.contains("canvas"))
    {
        const nlohmann::json& value = overlay["canvas"];
        if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() || !value[1].is_number_integer() ||
            value[0].get<int>() <= 0 || value[1].get<int>() <= 0)
        {
            errors.push_back("overlay.canvas must be [width, height] in whole units");
            return false;
        }
        canvas[0] = value[0].get<int>(), canvas[1] = value[1].get<int>();
    }
    int box[4] = {0, 0, canvas[0], canvas[1]};
    if (overlay.contains("box"))
    {
        const nlohmann::json& value = overlay["box"];
        bool fits = value.is_array() && value.size() == 4;
        for (int i = 0; fits && i < 4; ++i)
        {
            fits = value[size_t(i)].is_number_integer();
            if (fits)
                box[i] = value[size_t(i)].get<int>();
        }
        fits = fits && box[0] >= 0 && box[1] >= 0 && box[2] > 0 && box[3] > 0 && box[0] + box[2] <= canvas[0] &&
               box[1] + box[3] <= canvas[1];
        if (!fits)
        {
            errors.push_back("overlay.box must be [x, y, width, height] in whole texels inside the texture (canvas)");
            read = false;
        }
    }
    if (!read)
        return false;
    std::vector<RGBA8> label(size_t(box[2]) * size_t(box[3]));
    std::string error;
    if (!RasterizeLabel(text, style, box[2], box[3], label, error))
    {
        errors.push_back("overlay: " + error);
        return false;
    }
    // Each texel takes the label's texel under its centre in canvas units.
    for (int ty = 0; ty < height; ++ty)
        for (int tx = 0; tx < width; ++tx)
        {
            const int x = int((tx + 0.5) * canvas[0] / width) - box[0];
            const int y = int((ty + 0.5) * canvas[1] / height) - box[1];
            if (x < 0 || y < 0 || x >= box[2] || y >= box[3])
                continue;
            const RGBA8 over = label[size_t(y) * size_t(box[2]) + size_t(x)];
            RGBA8& below = texels[size_t(ty) * size_t(width) + size_t(tx)];
            const float a = over.a / 255.0f, b = below.a / 255.0f * (1 - a), out = a + b;
            if (out <= 0)
                continue;
            const auto mix = [&](uint8_t o, uint8_t u) { return uint8_t(std::lround((o * a + u * b) / out)); };
            below = RGBA8{mix(over.r, below.r), mix(over.g, below.g), mix(over.b, below.b),
                          uint8_t(std::lround(out * 255))};
        }
    return true;
}

// ETC1 holds no alpha: a picture stored in it must cover every texel.
bool IsOpaque(const std::vector<RGBA8>& texels, int width, std::vector<std::string>& errors)
{
    for (size_t i = 0; i < texels.size(); ++i)
        if (texels[i].a != 255)
        {
            errors.push_back("format ETC1 holds no alpha, but texel (" + std::to_string(i % size_t(width)) + ", " +
                             std::to_string(i / size_t(width)) + ") from the top left is not opaque");
            return false;
        }
    return true;
}

// The blocks of an image (bottom row first), row of blocks after row of
// blocks. The encoder searches every mode for each block, which is most of a
// build's time on a large picture; a block like its left neighbour (a
// gradient's rows, a flat ground) takes that one's bytes, which are what the
// encoder would give it again.
void EncodeETC1(const std::vector<RGBA8>& texels, int width, int height, std::vector<uint8_t>& blocks)
{
    blocks.assign(size_t(ImageSize(width, height, kTexFormatETC_RGB4)), 0);
    uint8_t* out = blocks.data();
    for (int by = 0; by < height; by += 4)
    {
        etc1_byte previous[ETC1_DECODED_BLOCK_SIZE];
        etc1_uint32 previousMask = 0;
        for (int bx = 0; bx < width; bx += 4, out += ETC1_ENCODED_BLOCK_SIZE)
        {
            etc1_byte block[ETC1_DECODED_BLOCK_SIZE] = {};
            etc1_uint32 mask = 0;
            for (int y = 0; y < 4 && by + y < height; ++y)
                for (int x = 0; x < 4 && bx + x < width; ++x)
                {
                    const RGBA8& texel = texels[size_t(by + y) * size_t(width) + size_t(bx + x)];
                    etc1_byte* rgb = &block[(y * 4 + x) * 3];
                    rgb[0] = texel.r, rgb[1] = texel.g, rgb[2] = texel.b;
                    mask |= 1u << (y * 4 + x);
                }
            if (bx > 0 && mask == previousMask && std::equal(block, block + sizeof(block), previous))
                std::copy_n(out - ETC1_ENCODED_BLOCK_SIZE, ETC1_ENCODED_BLOCK_SIZE, out);
            else
                etc1_encode_block(block, mask, out);
            std::copy(block, block + sizeof(block), previous);
            previousMask = mask;
        }
    }
}

// A smooth dark gradient in RGB565 falls into bands whose red and blue
// step on other rows than their green, so each band shifts hue. An
// ordered (4 x 4 Bayer) dither stores each texel at one of the two levels
// around its value, the upper one as often as the value lies towards it:
// a colour on a level stays flat, and the texels are a fixed pattern, the
// same from build to build. A level is kept as the 8-bit value whose top
// bits are that level, which is what the engine's blit keeps.
void DitherToRGB565(std::vector<RGBA8>& texels, int width)
{
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const auto widen = [](int level, int bits) { return level << (8 - bits) | level >> (2 * bits - 8); };
    for (size_t i = 0; i < texels.size(); ++i)
    {
        const int threshold = 2 * kBayer[(i / size_t(width)) % 4][(i % size_t(width)) % 4] + 1;  // of 32
        for (const auto& [channel, bits] : {std::pair<uint8_t*, int>{&texels[i].r, 5}, {&texels[i].g, 6},
                                           {&texels[i].b, 5}})
        {
            const int value = *channel, top = (1 << bits) - 1;
            int level = value >> (8 - bits);  // then widen(level) <= value < widen(level + 1)
            if (level > 0 && widen(level, bits) > value)
                --level;
            if (level < top)
            {
                const int low = widen(level, bits), high = widen(level + 1, bits);
                if ((value - low) * 32 > threshold * (high - low))
                    ++level;
            }
            *channel = uint8_t(widen(level, bits));
        }
    }
}

} // namespace

bool DrawTexture(const nlohmann::json& description, const std::string& contentDir, DrawnTexture& out,
                 std::vector<std::string>& errors)
{
    if (!ExpectObject(description, "a texture", errors) ||
        !CheckKnownFields(description,
                          {"size", "format", "wrap", "filter", "mipmaps", "dither", "svg", "vars", "road", "label",
                           "gradient", "flat", "overlay"},
                          errors))
        return false;
    int width = 0, height = 0, format = 0, wrap = 0, filter = 0;
    bool read = ReadSize(description, width, height, errors);
    read = ReadChoice(description, "format", {"RGBA32", "RGB565", "RGBA4444", "Alpha8", "ETC1"}, -1, format, errors) &&
           read;
    read = ReadChoice(description, "wrap", {"clamp", "repeat"}, 0, wrap, errors) && read;
    read = ReadChoice(description, "filter", {"bilinear", "point"}, 0, filter, errors) && read;
    bool mipmaps = false;
    read = ReadOptionalBool(description, "mipmaps", false, mipmaps, errors) && read;
    bool dither = false;
    read = ReadOptionalBool(description, "dither", false, dither, errors) && read;
    // The engine's 16-bit four-channel format is its ARGB4444.
    static const int kFormats[] = {kTexFormatRGBA32, kTexFormatRGB565, kTexFormatARGB4444, kTexFormatAlpha8,
                                   kTexFormatETC_RGB4};
    const bool etc1 = read && kFormats[format] == kTexFormatETC_RGB4;
    // The screens draw their opaque pictures texel for texel at most, so
    // they need no smaller levels.
    if (etc1 && mipmaps)
    {
        errors.push_back("format ETC1 is for pictures the screens draw: no mipmaps");
        read = false;
    }
    if (read && dither && kFormats[format] != kTexFormatRGB565)
    {
        errors.push_back("dither is for format RGB565 alone");
        read = false;
    }

    static const char* const kSources[] = {"svg", "road", "label", "gradient", "flat"};
    int source = -1, sources = 0;
    for (int i = 0; i < 5; ++i)
        if (description.contains(kSources[i]))
            source = i, ++sources;
    if (sources != 1)
    {
        errors.push_back("a texture has exactly one source: svg, road, label, gradient or flat");
        return false;
    }
    // A label over a label or a flat colour is one label with a background.
    if (description.contains("overlay") && source != 0 && source != 1 && source != 3)
    {
        errors.push_back("an overlay lies over an svg, a road or a gradient");
        return false;
    }
    if (!read)
        return false;

    std::vector<RGBA8> texels(size_t(width) * size_t(height));
    switch (source)
    {
    case 0: read = DrawSvg(description, contentDir, width, height, texels, errors); break;
    case 1: read = DrawRoad(description, width, height, texels, errors); break;
    case 2: read = DrawLabel(description, width, height, texels, errors); break;
    case 3: read = DrawGradient(description, width, height, texels, errors); break;
    default: read = DrawFlat(description, texels, errors); break;
    }
    if (read && description.contains("overlay"))
        read = DrawOverlay(description["overlay"], width, height, texels, errors);
    if (!read || (etc1 && !IsOpaque(texels, width, errors)))
        return false;

    // Drawn top row first; textures keep the bottom row first.
    ImageReference drawn(width, height, width * 4, kTexFormatRGBA32, texels.data());
    FlipImageVertically(drawn);
    out.width = width, out.height = height, out.format = kFormats[format], out.mipmaps = mipmaps;
    out.repeat = wrap == 1, out.point = filter == 1;
    // The engine's blit keeps a channel's top four bits, which darkens a
    // colour by up to 15; rounded first, each keeps the nearest of the 16.
    if (kFormats[format] == kTexFormatARGB4444)
        for (RGBA8& texel : texels)
            for (uint8_t* channel : {&texel.r, &texel.g, &texel.b, &texel.a})
                *channel = uint8_t((*channel * 15 + 127) / 255 * 17);
    if (dither)
        DitherToRGB565(texels, width);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(texels.data());
    if (!etc1)
    {
        out.texels.assign(bytes, bytes + texels.size() * 4);
        return true;
    }
    EncodeETC1(texels, width, height, out.texels);
    return true;
}

bool StoreTexture(const DrawnTexture& drawn, Texture2D& out, std::vector<std::string>& errors)
{
    const bool etc1 = drawn.format == kTexFormatETC_RGB4;
    if (!out.InitTexture(drawn.width, drawn.height, drawn.format, drawn.mipmaps ? Texture2D::kMipMapFlag : 0, 1))
    {
        errors.push_back("the texture could not be made");
        return false;
    }
    if (etc1)
        std::copy(drawn.texels.begin(), drawn.texels.end(), out.GetRawImageData(0));
    else
    {
        ImageReference source(drawn.width, drawn.height, drawn.width * 4, kTexFormatRGBA32,
                              const_cast<uint8_t*>(drawn.texels.data()));
        ImageReference level;
        out.GetImageReference(&level, 0, 0);
        BlitImage(level, source, 0);
    }
    if (drawn.mipmaps)
        out.RebuildMipMap();
    out.GetSettings().m_WrapMode = drawn.repeat ? kTexWrapRepeat : kTexWrapClamp;
    out.GetSettings().m_FilterMode = drawn.point ? kTexFilterNearest : kTexFilterBilinear;
    return true;
}

bool MakeTexture(const nlohmann::json& description, const std::string& contentDir, Texture2D& out,
                 std::vector<std::string>& errors)
{
    DrawnTexture drawn;
    return DrawTexture(description, contentDir, drawn, errors) && StoreTexture(drawn, out, errors);
}
