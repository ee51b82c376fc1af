#pragma once
// Bringing audio settings into their ranges. Unlike std::clamp, a NaN (a
// hostile file's float) does not pass: it becomes the upper bound.

#include <algorithm>

template <class T> T ClampToRange(T value, T low, T high)
{
    return std::max(low, std::min(high, value));
}

template <class T> void ClampInPlace(T& value, T low, T high)
{
    value = ClampToRange(value, low, high);
}
