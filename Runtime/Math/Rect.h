#pragma once
// Axis-aligned rectangle by corner and size (viewports, screen and GUI areas).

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
