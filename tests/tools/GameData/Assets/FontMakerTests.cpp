// Fonts from descriptions: the game's four fonts in the smallest atlas that
// holds their glyphs, mipmapped and filtered, linked to their texture and
// material, and the default bake of the built-in font left as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Shaders/Material.h"
#include "tools/FontBaker/FontBaker.h"
#include "tools/GameData/Assets/AssetMakers.h"
#include "tools/GameData/Assets/AssetTestSupport.h"
#include "tools/GameData/Assets/BuiltinDataFixture.h"

namespace
{
class FontMaker : public BuiltinDataTest
{
protected:
    void TearDown() override
    {
        for (GameFont& font : m_Fonts)
        {
            DeleteObject(font.font);
            DeleteObject(font.material);
            DeleteObject(font.texture);
        }
        BuiltinDataTest::TearDown();
    }
    std::vector<GameFont> m_Fonts;
};

uint64_t Fnv1a(uint64_t hash, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}
} // namespace

TEST_F(FontMaker, TheGameFontsTakeTheSmallestAtlasThatHoldsThem)
{
    const nlohmann::json fonts = ReadContentFile("fonts.jsonc");
    const std::pair<const char*, int> expected[] = {{"Body24", 512}, {"Title40", 512}, {"HudSmall", 256}, {"HudLarge", 512}};
    for (const auto& [name, side] : expected)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fonts.contains(name));
        GameFont made;
        std::vector<std::string> errors;
        ASSERT_TRUE(MakeFont(fonts[name], NIVEX_GAME_CONTENT, made, errors)) << JoinMessages(errors);
        m_Fonts.push_back(made);
        EXPECT_EQ(side, made.texture->GetDataWidth());
        EXPECT_EQ(side, made.texture->GetDataHeight());
        EXPECT_EQ(kTexFormatAlpha8, made.texture->GetTextureFormat());
        // Drawn at half size on the small screen: the averaged levels,
        // blended, in place of point samples that skip strokes.
        EXPECT_TRUE(made.texture->HasMipMap());
        EXPECT_EQ(made.texture->CountDataMipmaps(), 1 + int(std::log2(side)));
        EXPECT_EQ(kTexFilterTrilinear, made.texture->GetSettings().m_FilterMode);
        EXPECT_EQ(made.font->m_FontSize, int(fonts[name]["size"].get<double>()));
        EXPECT_EQ(made.texture, static_cast<Texture*>(made.font->m_Texture));
        EXPECT_EQ(made.material, static_cast<Material*>(made.font->m_DefaultMaterial));
        EXPECT_EQ(made.texture, made.material->GetTexture(FastPropertyName("_MainTex")));
        // Codes 32-126 and 160-255, less the ones the face has no glyph for.
        EXPECT_GT(made.font->m_CharacterRects.size(), 180u);
        for (const CharacterInfo& info : made.font->m_CharacterRects)
            EXPECT_TRUE((info.index >= 32 && info.index <= 126) || (info.index >= 160 && info.index <= 255));
    }

    struct Case
    {
        nlohmann::json description;
        const char* message;
    };
    const Case refused[] = {
        {{{"file", "DejaVuSans.ttf"}, {"size", 400}}, "size 400 is outside 4 to 256"},
        {{{"file", "Arial.ttf"}, {"size", 20}}, "file \"Arial.ttf\" is no font file"},
        {{{"file", "DejaVuSans.ttf"}, {"size", 200}}, "do not fit a 1024 x 1024 atlas"},
    };
    for (const Case& c : refused)
    {
        GameFont made;
        std::vector<std::string> errors;
        EXPECT_FALSE(MakeFont(c.description, NIVEX_GAME_CONTENT, made, errors)) << c.message;
        EXPECT_EQ(nullptr, made.font);
        EXPECT_TRUE(HasMessage(errors, c.message)) << c.message << " not in\n" << JoinMessages(errors);
    }
}

TEST(BuiltinFontBake, TheDefaultOptionsBakeTheBuiltinFontAsBefore)
{
    BakedFont baked;
    std::string error;
    ASSERT_TRUE(BakeFont(NIVEX_DEJAVU_SANS, FontBakeOptions(), baked, error)) << error;
    EXPECT_EQ(256, baked.atlasSize);
    uint64_t hash = Fnv1a(14695981039346656037ull, baked.atlas.data(), baked.atlas.size());
    for (const CharacterInfo& info : baked.characters)
    {
        const float fields[] = {info.uv.x, info.uv.y, info.uv.width, info.uv.height, info.vert.x,
                                info.vert.y, info.vert.width, info.vert.height, info.width};
        hash = Fnv1a(hash, &info.index, sizeof info.index);
        hash = Fnv1a(hash, fields, sizeof fields);
    }
    // The atlas and glyph records of the built-in "Arial.ttf" since it was first baked.
    EXPECT_EQ(0x9e30fabd7289e58cull, hash) << std::hex << hash;
}

// The figures the HUD and the menus write on the phone's 480 x 320 (the
// money, lives, walkers and cost preview in HudSmall, a slot's refund and
// price in SlotSmall) are drawn at their baked size: each digit's cap, the
// atlas rows its glyph inks at half coverage or more, stands 11 pixels or
// more.
TEST(FontBakeFigures, ThePhonesFiguresStandElevenPixelsHighOrMore)
{
    const nlohmann::json fonts = ReadContentFile("fonts.jsonc");
    const std::string dejavu = NIVEX_DEJAVU_SANS;
    const std::string folder = dejavu.substr(0, dejavu.find_last_of('/'));
    for (const char* name : {"HudSmall", "SlotSmall"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fonts.contains(name));
        BakedFont baked;
        std::string error;
        ASSERT_TRUE(BakeScreenFont(folder + "/" + fonts[name]["file"].get<std::string>(),
                                   int(fonts[name]["size"].get<double>()), baked, error))
            << error;
        const int side = baked.atlasSize;
        for (const CharacterInfo& info : baked.characters)
        {
            if (info.index < '0' || info.index > '9')
                continue;
            const int x0 = int(std::lround(info.uv.x * side)), y0 = int(std::lround(info.uv.y * side));
            const int width = int(std::lround(info.uv.width * side)), height = int(std::lround(info.uv.height * side));
            int inked = 0;
            for (int y = y0; y < y0 + height; ++y)
                for (int x = x0; x < x0 + width; ++x)
                    if (baked.atlas[size_t(y) * size_t(side) + size_t(x)] >= 128)
                    {
                        ++inked;
                        break;
                    }
            EXPECT_GE(inked, 11) << "digit " << char(info.index) << " of " << name;
        }
    }
}
