/*
 * Tests a point against half-open ranges: with a width of 480, x = 479.5 passes and 480 fails.
 */
#include "Platform/Touch/ScreenBounds.h"

#include <cstdio>

bool IsPointOnScreen(float x, float y, int width, int height, std::string& why)
{
    if (x >= 0.0f && x < float(width) && y >= 0.0f && y < float(height))
        return true;
    char text[160];
    std::snprintf(text, sizeof text, "the point %g,%g is off the screen of %d x %d pixels", x, y, width, height);
    why = text;
    return false;
}
