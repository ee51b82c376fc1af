/*
 * Packs rendered glyphs into a square coverage atlas and turns the result into fonts and textures.
 * BakeFont does the packing and leaves everything in a BakedFont, which ApplyBakedFont copies into
 * a Font. Screen fonts go through BakeScreenFont, which retries with larger atlases, and
 * MakeScreenFontAtlas, which adds mip levels. AddBuiltinFontResources bakes once with the default
 * options, builds the shader, texture, materials and font around the result, writes them and
 * deletes them. Packing counts rows from the top while the atlas is stored bottom row first, so
 * BakeFont flips rows as it copies.
 */
#include "tools/FontBaker/FontBaker.h"

#include <algorithm>

#include "Platform/FreeType/FontFace.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/lib/SerializedFileWriter.h"

bool BakeFont(const std::string& path, const FontBakeOptions& options, BakedFont& out, std::string& error)
{
    FontFace face;
    std::string reason;
    if (!face.Open(path, options.pixelSize, reason))
    {
        error = "cannot read font file '" + path + "': " + reason;
        return false;
    }
    // Clears what an earlier attempt left, so BakeScreenFont can pass the same object for each
    // size. A later failure to fit leaves out partly filled.
    out = BakedFont();
    out.ascender = face.Ascender();
    out.lineSpacing = float(face.LineHeight());
    out.pixelSize = options.pixelSize;
    out.atlasSize = options.atlasSize;
    out.atlas.assign(size_t(out.atlasSize) * size_t(out.atlasSize), 0);

    // Both ends of a range count: the default ranges 32 to 126 and 160 to 255 give 95 + 96 = 191
    // codes.
    std::vector<unsigned> codes;
    for (const auto& range : options.ranges)
        for (unsigned code = range.first; code <= range.second; ++code)
            codes.push_back(code);

    // Shelves from the top of the atlas down, free texels around each glyph.
    const int size = out.atlasSize;
    // At least one free texel is kept even if the options ask for none.
    const int pad = std::max(options.padding, 1);
    // The pen is the top left corner of the next glyph, with y counted down from the top; shelf is
    // the height of the tallest glyph in the current row.
    int penX = pad, penY = pad, shelf = 0;
    for (unsigned code : codes)
    {
        const GlyphImage glyph = face.RenderGlyph(code);
        // A code the font lacks gets no character entry at all.
        if (!glyph.present)
            continue;
        CharacterInfo info;
        info.index = code;
        info.width = glyph.advance;
        // A glyph without texels, such as a space, takes no room in the atlas but is still listed
        // below for its advance.
        if (glyph.width > 0 && glyph.rows > 0)
        {
            // With size 256 and pad 1, a glyph 10 wide still fits at penX 245 (245 + 10 + 1 =
            // 256); at 246 it starts a new shelf.
            if (penX + glyph.width + pad > size)
            {
                penX = pad;
                penY += shelf + pad;
                shelf = 0;
            }
            // Tested after the wrap, which may just have moved penY down.
            if (penY + glyph.rows + pad > size)
            {
                error = "the glyphs of '" + path + "' do not fit a " + std::to_string(size) + " x " +
                        std::to_string(size) + " atlas";
                return false;
            }
            for (int row = 0; row < glyph.rows; ++row)
            {
                // Flips the row: with size 256 and penY 1, glyph row 0 lands in image row 254 and
                // row 11 in image row 243.
                const int imageRow = size - 1 - (penY + row);
                std::copy_n(&glyph.pixels[size_t(row) * size_t(glyph.width)], glyph.width,
                            &out.atlas[size_t(imageRow) * size_t(size) + size_t(penX)]);
            }
            // The rectangle starts at the glyph's bottom edge. For 12 rows at penY 1 in a 256
            // atlas, y is (256 - 13) / 256 = 243 / 256, matching the lowest image row filled
            // above.
            info.uv = Rectf(float(penX) / size, float(size - (penY + glyph.rows)) / size, float(glyph.width) / size,
                            float(glyph.rows) / size);
            // Heights are measured from the ascender line, and the negative height runs downward.
            // With ascender 15, top 12 and 12 rows, the glyph spans -3 to -15, so it stands on the
            // baseline.
            info.vert = Rectf(float(glyph.left), float(glyph.top - out.ascender), float(glyph.width),
                              -float(glyph.rows));
            penX += glyph.width + pad;
            shelf = std::max(shelf, glyph.rows);
        }
        out.characters.push_back(info);
    }

    if (face.HasKerning())
    {
        // Tries each ordered pair, 191 x 191 = 36481 lookups for a full default set, and stores
        // only nonzero amounts. Codes are kept in 16 bits here, so ranges must stay below 65536.
        for (unsigned first : codes)
            for (unsigned second : codes)
            {
                const float amount = face.Kerning(first, second);
                if (amount != 0)
                    out.kerning.push_back({{uint16_t(first), uint16_t(second)}, amount});
            }
        // The order follows KerningKey, not the raw codes, because the font's lookup searches by
        // it. Pairs with equal keys keep their code order.
        std::stable_sort(out.kerning.begin(), out.kerning.end(), [](const KerningPair& a, const KerningPair& b) {
            const int af = Font::KerningKey(a.first.first), bf = Font::KerningKey(b.first.first);
            if (af != bf)
                return af < bf;
            return Font::KerningKey(a.first.second) < Font::KerningKey(b.first.second);
        });
    }
    return true;
}

// The ascender is not passed on, since BakeFont has already subtracted it from the glyph
// rectangles.
void ApplyBakedFont(const BakedFont& baked, Font& font)
{
    font.m_GridFont = false;
    font.m_ConvertCase = 0;
    font.m_AsciiStartOffset = 0;
    font.m_Kerning = 1;
    font.m_LineSpacing = baked.lineSpacing;
    // What it is drawn at: a fixed font names its size for those who measure
    // it (asking for that size draws it as baked).
    font.m_FontSize = baked.pixelSize;
    font.m_CharacterRects = baked.characters;
    font.m_KerningValues.assign(baked.kerning.begin(), baked.kerning.end());
}

bool BakeScreenFont(const std::string& path, int pixelSize, BakedFont& out, std::string& error)
{
    FontBakeOptions options;
    options.pixelSize = pixelSize;
    // Level 1 (half size) and the blend toward level 2 take in no texel of
    // a neighbouring glyph.
    options.padding = 4;
    for (int side : {256, 512, 1024})
    {
        options.atlasSize = side;
        // Drops the reason left by a smaller size, so a later success returns with error empty. If
        // all sizes fail, the reason from 1024 remains.
        error.clear();
        if (BakeFont(path, options, out, error))
            return true;
    }
    return false;
}

Texture2D* MakeScreenFontAtlas(const BakedFont& baked)
{
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->Reset();
    if (!texture->InitTexture(baked.atlasSize, baked.atlasSize, kTexFormatAlpha8, Texture2D::kMipMapFlag, 1))
    {
        DeleteObject(texture);
        return nullptr;
    }
    // The atlas already has the texture's row order and one byte per texel, so it is copied
    // straight into level 0. RebuildMipMap must come after, as the smaller levels are made from
    // these texels.
    std::copy(baked.atlas.begin(), baked.atlas.end(), texture->GetRawImageData(0));
    texture->RebuildMipMap();
    texture->GetSettings().m_FilterMode = kTexFilterTrilinear;
    return texture;
}

// The built-in font resources

namespace
{
enum
{
    kFontMaterialLocalID = 10100,
    kFontShaderLocalID = 10101,
    kFontLocalID = 10102,
    kFontTextureLocalID = 10103,
    kBuiltinTextMaterialLocalID = 10104,
};
} // namespace

// Blended text in the material's colour, alpha = glyph coverage x colour alpha.
const char* const kFontShaderText =
    "Shader \"GUI/Text Shader\" {\n"
    "Properties {\n"
    "  _MainTex (\"Font Texture\", 2D) = \"white\" { }\n"
    "  _Color (\"Text Color\", Color) = (1,1,1,1)\n"
    "}\n"
    "SubShader {\n"
    "  Tags { \"Queue\" = \"Transparent\" }\n"
    "  Lighting Off Cull Off ZTest Always ZWrite Off Fog { Mode Off }\n"
    "  Blend SrcAlpha OneMinusSrcAlpha\n"
    "  Pass {\n"
    "    Color [_Color]\n"
    "    SetTexture [_MainTex] { combine primary, texture alpha * primary }\n"
    "  }\n"
    "}\n"
    "}\n";

bool AddBuiltinFontResources(SerializedFileWriter& writer, const std::string& path, std::string& error)
{
    BakedFont baked;
    // Baking comes before any object is made, so this early return has nothing to delete. From
    // here on, failures are only noted in written and the function runs through to its clean-up.
    if (!BakeFont(path, FontBakeOptions(), baked, error))
        return false;

    Shader* shader = Object::Produce<Shader>();
    shader->Reset();
    shader->SetName("Font.shader");
    shader->SetScript(kFontShaderText);

    Texture2D* texture = Object::Produce<Texture2D>();
    texture->Reset();
    texture->SetName("Arial.ttf");
    bool written = texture->InitTexture(baked.atlasSize, baked.atlasSize, kTexFormatAlpha8, 0, 1);
    if (written)
        std::copy(baked.atlas.begin(), baked.atlas.end(), texture->GetRawImageData(0));
    texture->GetSettings().m_FilterMode = 0;

    Material* material = Material::CreateFromShader(shader, 0);
    material->SetName("Arial.ttf");
    material->SetTexture(FastPropertyName("_MainTex"), texture);

    // What a GUI text copies when neither it nor its font has a material:
    // the same shader over the built-in font's atlas.
    Material* textMaterial = Material::CreateFromShader(shader, 0);
    textMaterial->SetName("Font.mat");
    textMaterial->SetTexture(FastPropertyName("_MainTex"), texture);

    Font* font = Object::Produce<Font>();
    font->Reset();
    font->SetName("Arial.ttf");
    ApplyBakedFont(baked, *font);
    font->m_Texture = texture;
    font->m_DefaultMaterial = material;

    // All five IDs are mapped before the first AddObject because the objects refer to each other:
    // the font to its texture and material, the materials to shader and texture.
    writer.MapReference(shader->GetInstanceID(), 0, kFontShaderLocalID);
    writer.MapReference(texture->GetInstanceID(), 0, kFontTextureLocalID);
    writer.MapReference(material->GetInstanceID(), 0, kFontMaterialLocalID);
    writer.MapReference(font->GetInstanceID(), 0, kFontLocalID);
    writer.MapReference(textMaterial->GetInstanceID(), 0, kBuiltinTextMaterialLocalID);
    // A shader the device cannot run fails the whole set, so a graphics device must exist before
    // this call.
    written = written && shader->IsSupported();
    // AddObject stands left of the && so that it runs even after an earlier failure; swapping the
    // operands would skip the remaining objects.
    written = writer.AddObject(kFontShaderLocalID, *shader) && written;
    written = writer.AddObject(kFontTextureLocalID, *texture) && written;
    written = writer.AddObject(kFontMaterialLocalID, *material) && written;
    written = writer.AddObject(kFontLocalID, *font) && written;
    written = writer.AddObject(kBuiltinTextMaterialLocalID, *textMaterial) && written;
    if (!written)
        error = "the built-in font resources could not be written";
    // Users are deleted before what they use: the font, then the materials, then the texture and
    // the shader.
    DeleteObject(font);
    DeleteObject(textMaterial);
    DeleteObject(material);
    DeleteObject(texture);
    DeleteObject(shader);
    return written;
}
