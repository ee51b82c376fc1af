#pragma once
// Comparing a rendered picture with a golden PNG beside the tests: each
// channel within a tolerance, with a small share of pixels allowed to
// differ. On failure the picture and a diff image (differing pixels red on
// a darkened copy of the golden) are written into the test's working folder.
// With NIVEX_REGENERATE_GOLDENS=1 in the environment the golden is written
// instead (tools/regenerate-goldens.sh; look at every picture before
// committing it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/GL/GLESSystemFunctions.h"
#include "Platform/Image/PNGFile.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Math/Color.h"

struct GoldenTolerance
{
    int channel = 3;
    // The share of pixels allowed past the channel tolerance.
    double pixelShare = 0.005;
};

// The surface's rectangle (0, 0, width, height), top row first as PNG files hold it.
inline std::vector<unsigned char> ReadSurfaceTopRowFirst(int width, int height)
{
    std::vector<unsigned char> bottomUp(size_t(width) * size_t(height) * 4);
    GLES().ReadPixels(0, 0, width, height, gl::RGBA, gl::UNSIGNED_BYTE, bottomUp.data());
    std::vector<unsigned char> topDown(bottomUp.size());
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy(bottomUp.begin() + std::ptrdiff_t(row * size_t(height - 1 - y)),
                  bottomUp.begin() + std::ptrdiff_t(row * size_t(height - y)),
                  topDown.begin() + std::ptrdiff_t(row * size_t(y)));
    return topDown;
}

inline ColorRGBA32 PixelOf(const std::vector<unsigned char>& topDown, int width, int height, int x,
                           int yFromBottom)
{
    const size_t at = (size_t(height - 1 - yFromBottom) * size_t(width) + size_t(x)) * 4;
    return ColorRGBA32(topDown[at], topDown[at + 1], topDown[at + 2], topDown[at + 3]);
}

inline std::string DescribePixel(const ColorRGBA32& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Red, green and blue each within 8 of the expected value.
inline bool PixelNear(const ColorRGBA32& c, int r, int g, int b)
{
    return std::abs(int(c.r) - r) <= 8 && std::abs(int(c.g) - g) <= 8 && std::abs(int(c.b) - b) <= 8;
}

// Compares pixels (top row first, RGBA8) with goldenPath.
inline testing::AssertionResult MatchesGolden(const std::string& goldenPath, int width, int height,
                                              const std::vector<unsigned char>& pixels,
                                              const GoldenTolerance& tolerance = GoldenTolerance())
{
    const std::string name = goldenPath.substr(goldenPath.find_last_of('/') + 1);
    const char* regenerate = std::getenv("NIVEX_REGENERATE_GOLDENS");
    if (regenerate != nullptr && std::string(regenerate) == "1")
    {
        if (!WritePNGFile(goldenPath, width, height, pixels.data()))
            return testing::AssertionFailure() << "could not write " << goldenPath;
        return testing::AssertionSuccess() << "regenerated " << goldenPath;
    }
    int goldenWidth = 0, goldenHeight = 0;
    std::vector<unsigned char> golden;
    if (!ReadPNGFile(goldenPath, goldenWidth, goldenHeight, golden))
        return testing::AssertionFailure()
               << "no readable golden " << goldenPath << " (tools/regenerate-goldens.sh writes it)";
    if (goldenWidth != width || goldenHeight != height)
        return testing::AssertionFailure() << name << " is " << goldenWidth << " x " << goldenHeight
                                           << ", the picture " << width << " x " << height;
    std::vector<unsigned char> diff(golden.size());
    size_t differing = 0;
    int worst = 0;
    for (size_t p = 0; p < golden.size(); p += 4)
    {
        int largest = 0;
        for (size_t c = 0; c < 4; ++c)
            largest = std::max(largest, std::abs(int(golden[p + c]) - int(pixels[p + c])));
        worst = std::max(worst, largest);
        const bool differs = largest > tolerance.channel;
        differing += differs ? 1 : 0;
        diff[p] = differs ? 255 : golden[p] / 4;
        diff[p + 1] = differs ? 0 : golden[p + 1] / 4;
        diff[p + 2] = differs ? 0 : golden[p + 2] / 4;
        diff[p + 3] = 255;
    }
    const size_t allowed = size_t(double(width) * double(height) * tolerance.pixelShare);
    if (differing <= allowed)
        return testing::AssertionSuccess();
    const std::string base = name.substr(0, name.size() - 4);
    WritePNGFile(base + ".actual.png", width, height, pixels.data());
    WritePNGFile(base + ".diff.png", width, height, diff.data());
    return testing::AssertionFailure()
           << differing << " pixels of " << name << " differ by more than " << tolerance.channel
           << " (at most " << allowed << " may; worst " << worst << "); wrote " << base << ".actual.png and "
           << base << ".diff.png";
}
