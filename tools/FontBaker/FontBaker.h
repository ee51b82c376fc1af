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
    // Free texels around each glyph: an atlas drawn from its smaller mip
    // levels needs room enough that a glyph's reduced texels take in none of
    // its neighbour's.
    int padding = 1;
};

// False with "cannot read font file '<path>': <reason>" (or why the glyphs
// do not fit) in error.
bool BakeFont(const std::string& path, const FontBakeOptions& options, BakedFont& out, std::string& error);

// Fills a font's stored fields from a baked font (texture and material are
// left to the caller).
void ApplyBakedFont(const BakedFont& baked, Font& font);

class Texture2D;

// A screen font: the game's screens draw their 960 x 640 canvas scaled to
// the screen, so their text is often drawn smaller than it was baked. Its
// glyphs lie far enough apart for the atlas's smaller levels, which the
// texture gets: drawn small, text reads averaged texels, blended between
// levels, where point samples of the full atlas would skip whole strokes.
// Baked into the smallest square atlas of 256, 512 or 1024 texels that
// holds every glyph; false with the reason when none does.
bool BakeScreenFont(const std::string& path, int pixelSize, BakedFont& out, std::string& error);
// The baked atlas as a new Alpha8 texture with its mip levels built and
// trilinear filtering; null if it cannot be made.
Texture2D* MakeScreenFontAtlas(const BakedFont& baked);

class SerializedFileWriter;

// The text of the built-in "Font.shader" ("GUI/Text Shader").
extern const char* const kFontShaderText;

// Adds the built-in font "Arial.ttf" baked from the file at path: the Font,
// its Alpha8 Texture2D, its Material, the shader "Font.shader" and the
// material GUI texts fall back to, "Font.mat" (that shader over the atlas). Nothing is
// added when the file cannot be baked (error says why).
bool AddBuiltinFontResources(SerializedFileWriter& writer, const std::string& path, std::string& error);
