#pragma once
// Axis-aligned rectangle by corner and size (viewports, screen and GUI areas).

#include <cmath>

struct Rectf
{
    float x, y, width, height;

    constexpr Rectf() : x(0.0f), y(0.0f), width(0.0f), height(0.0f) {}
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight)
    {
    }

    bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const Rectf& r) const { return !(*this == r); }

    // Serialized as "Rectf" version 2, float children "x", "y", "width",
    // "height".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

// Integer rectangle (x, y, width, height).
struct RectInt
{
    int x, y, width, height;
    bool operator==(const RectInt& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// x and y rounded half up; width and height truncated after adding 0.5.
inline RectInt RectfToRectInt(const Rectf& r)
{
    RectInt out;
    out.x = int(std::floor(r.x + 0.5f));
    out.y = int(std::floor(r.y + 0.5f));
    out.width = int(r.width + 0.5f);
    out.height = int(r.height + 0.5f);
    return out;
}
