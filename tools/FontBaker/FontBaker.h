#pragma once
// Bakes a TrueType file into a rectangle font: the glyphs of the chosen codes
// rendered by the FreeType layer at one pixel size into one Alpha8 atlas,
// with their rectangles, whole-pixel advances and pair kerning in the order
// the font's kerning lookup searches.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Filters/Misc/Font.h"

struct BakedFont
{
    int atlasSize = 256;
    std::vector<CharacterInfo> characters;
    std::vector<KerningPair> kerning;
    float lineSpacing = 0;
    int ascender = 0;
    // The pixel size it was baked at.
    int pixelSize = 0;
    // atlasSize x atlasSize coverage; image row 0 is the bottom.
    std::vector<uint8_t> atlas;
};

struct FontBakeOptions
{
    int pixelSize = 16;
    // The atlas's side in texels.
    int atlasSize = 256;
    // Inclusive code ranges.
    std::vector<std::pair<unsigned, unsigned>> ranges = {{32, 126}, {160, 255}};
};

// False with "cannot read font file '<path>': <reason>" (or why the glyphs
// do not fit) in error.
bool BakeFont(const std::string& path, const FontBakeOptions& options, BakedFont& out, std::string& error);

// Fills a font's stored fields from a baked font (texture and material are
// left to the caller).
void ApplyBakedFont(const BakedFont& baked, Font& font);

class SerializedFileWriter;

// Adds the built-in font "Arial.ttf" baked from the file at path: the Font,
// its Alpha8 Texture2D, its Material, the shader "Font.shader" and the
// material GUI texts fall back to, "Font.mat" (that shader over the atlas). Nothing is
// added when the file cannot be baked (error says why).
bool AddBuiltinFontResources(SerializedFileWriter& writer, const std::string& path, std::string& error);
