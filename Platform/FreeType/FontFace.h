#pragma once
// One TrueType face opened from a file at one pixel size: the metrics and
// 8-bit anti-aliased glyph images the font baker needs. The only code that
// sees FreeType's headers; tools link it, the engine and player never do.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct GlyphImage
{
    bool present = false;  // the face maps the code to a glyph
    int left = 0;          // bitmap left of the pen, pixels
    int top = 0;           // bitmap top above the base line, pixels
    int width = 0;
    int rows = 0;
    float advance = 0;     // whole pixels
    std::vector<uint8_t> pixels;  // rows x width coverage, top row first
};

class FontFace
{
public:
    FontFace();
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // False with the library's error text in error.
    bool Open(const std::string& path, int pixelSize, std::string& error);

    // Of the open size, in whole pixels.
    int Ascender() const;
    int LineHeight() const;
    GlyphImage RenderGlyph(unsigned int code) const;
    // Pair kerning between two codes in pixels; 0 without a kerning table.
    float Kerning(unsigned int left, unsigned int right) const;
    bool HasKerning() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};
