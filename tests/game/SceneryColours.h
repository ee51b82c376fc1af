#pragma once
// The colours the game's art is drawn in, read from the content's texture
// descriptions, and the checks of shots against them.

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GamePlayRun.h"

inline std::string Describe(const ColorRGBA32& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Within 8 per channel of the colour the art was drawn in.
inline testing::AssertionResult Near(const ColorRGBA32& c, const ColorRGBA32& want)
{
    const int got[3] = {c.r, c.g, c.b}, wanted[3] = {want.r, want.g, want.b};
    for (int i = 0; i < 3; ++i)
    {
        if (std::abs(got[i] - wanted[i]) > 8)
            return testing::AssertionFailure() << Describe(c) << " is not near " << Describe(want);
    }
    return testing::AssertionSuccess();
}

// The content's texture descriptions: the colours the art is drawn in.
inline const nlohmann::json& Textures()
{
    static const nlohmann::json textures = [] {
        std::ifstream file(std::string(NIVEX_GAME_CONTENT) + "/textures.jsonc");
        return nlohmann::json::parse(file, nullptr, true, true);
    }();
    return textures;
}

// The content's palette: the colours that textures name as "palette:NAME".
inline const nlohmann::json& Palette()
{
    static const nlohmann::json palette = [] {
        std::ifstream file(std::string(NIVEX_GAME_CONTENT) + "/palette.jsonc");
        return nlohmann::json::parse(file, nullptr, true, true);
    }();
    return palette;
}

// A "#rrggbb" colour, or a "palette:NAME" one through the palette.
inline ColorRGBA32 ParseColour(const std::string& colour)
{
    const std::string prefix = "palette:";
    const std::string hex =
        colour.compare(0, prefix.size(), prefix) == 0 ? Palette().at(colour.substr(prefix.size())).get<std::string>() : colour;
    const auto channel = [&](size_t at) { return (unsigned char)std::stoi(hex.substr(at, 2), nullptr, 16); };
    return ColorRGBA32(channel(1), channel(3), channel(5), 255);
}

// The vertical gradient's colour at a height from 0 (bottom) to 1 (top).
inline ColorRGBA32 GradientAt(const nlohmann::json& stops, float height)
{
    for (size_t i = 1; i < stops.size(); ++i)
    {
        const float from = stops[i - 1][0], to = stops[i][0];
        if (height > to && i + 1 < stops.size())
            continue;
        const float t = (height - from) / (to - from);
        const ColorRGBA32 a = ParseColour(stops[i - 1][1]), b = ParseColour(stops[i][1]);
        const auto mix = [t](unsigned char x, unsigned char y) { return (unsigned char)(x + (y - x) * t + 0.5f); };
        return ColorRGBA32(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255);
    }
    return ColorRGBA32(0, 0, 0, 0);
}

// A pixel of the error shader's magenta (a shader that failed), if any.
inline testing::AssertionResult HasNoMagenta(const Picture& picture)
{
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const ColorRGBA32 c = picture.At(x, y);
            if (c.r > 200 && c.g < 60 && c.b > 200)
                return testing::AssertionFailure() << "magenta (a shader that failed) at " << x << ", " << y;
        }
    return testing::AssertionSuccess();
}

// Chapter00 a few frames after its load at 480 x 320: the sky at 78% of its
// height (the row 60 of 320 meets the plane at z 100 there, seen from z -150
// at 60 degrees) and the road midway between N09 and N10, in the sand of its
// clear middle.
inline testing::AssertionResult ShowsChapter00sSkyAndRoad(const Picture& picture)
{
    testing::AssertionResult sky = Near(picture.At(240, 60), GradientAt(Textures()["Sky"]["gradient"]["stops"], 0.78f));
    if (!sky)
        return sky << " (the sky)";
    testing::AssertionResult road = Near(picture.At(84, 174), ParseColour(Textures()["Road"]["vars"]["sand"]));
    if (!road)
        return road << " (the road)";
    return testing::AssertionSuccess();
}
