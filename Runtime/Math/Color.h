#pragma once
// Colours: ColorRGBAf, four floats (materials, lights, fog, vertex colours
// before packing), and ColorRGBA32, four bytes r, g, b, a in memory order
// (texels, packed vertex colours).

#include <cstdint>

struct ColorRGBA32;

struct ColorRGBAf
{
    float r, g, b, a;

    constexpr ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }

    const float* GetPtr() const { return &r; }
    float* GetPtr() { return &r; }

    ColorRGBAf& operator+=(const ColorRGBAf& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    ColorRGBAf& operator*=(const ColorRGBAf& c) { r *= c.r; g *= c.g; b *= c.b; a *= c.a; return *this; }
    ColorRGBAf& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }

    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    // Each byte / 255.
    static ColorRGBAf FromColor32(const ColorRGBA32& c);

    // Serialized as "ColorRGBA": float children "r", "g", "b", "a", each
    // with field flag 1.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r", 1);
        transfer.Transfer(g, "g", 1);
        transfer.Transfer(b, "b", 1);
        transfer.Transfer(a, "a", 1);
    }
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
}
inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a);
}
inline ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a);
}
inline ColorRGBAf operator*(const ColorRGBAf& c, float s) { return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s); }
inline ColorRGBAf operator*(float s, const ColorRGBAf& c) { return c * s; }

// The packed word of a ColorRGBA32 as it lies in memory and in files
// (little-endian: r in the low byte), stored under the type name
// "unsigned int".
struct PackedColorWord
{
    uint32_t bits;
};

struct ColorRGBA32
{
    uint8_t r, g, b, a;

    constexpr ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}

    uint8_t& operator[](int i) { return (&r)[i]; }
    const uint8_t& operator[](int i) const { return (&r)[i]; }

    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    uint32_t GetPacked() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }
    static ColorRGBA32 FromPacked(uint32_t w) { return ColorRGBA32(uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)); }

    // Integer blend with weight w in 0..255: each channel a + floor((b - a) * w / 256),
    // two channels at a time in 16-bit lanes (red with blue, green with alpha).
    // w = 255 stops one step short of b on a rising channel.
    static ColorRGBA32 Lerp(const ColorRGBA32& a, const ColorRGBA32& b, uint32_t w);

    // Serialized as "ColorRGBA" with one "unsigned int" child "rgba".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        PackedColorWord word = {uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24};
        transfer.Transfer(word, "rgba");
        r = uint8_t(word.bits);
        g = uint8_t(word.bits >> 8);
        b = uint8_t(word.bits >> 16);
        a = uint8_t(word.bits >> 24);
    }
};
static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 is four bytes r, g, b, a");
static_assert(sizeof(ColorRGBAf) == 16, "ColorRGBAf is four floats r, g, b, a");

// The name the image code and the scripting layer use for the byte colour.
typedef ColorRGBA32 Color32;

// Writes four bytes r, g, b, a: each channel clamped to 0..1, then
// truncate(0.5 + value * 255). NaN packs as 0.
void ColorRGBAfToPackedColorRGBA(uint8_t* destination, const ColorRGBAf& colour);
