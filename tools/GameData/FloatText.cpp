/*
 * Prints the float with one more significant digit each time until strtof gives the same value
 * back; nine digits are enough for any finite float.
 */
#include "tools/GameData/FloatText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string ShortestFloatText(float value)
{
    char text[32];
    if (!std::isfinite(value))
    {
        std::snprintf(text, sizeof(text), "%g", double(value));
        return text;
    }
    for (int precision = 1; precision <= 9; ++precision)
    {
        std::snprintf(text, sizeof(text), "%.*g", precision, double(value));
        if (std::strtof(text, nullptr) == value)
            break;
    }
    return text;
}
