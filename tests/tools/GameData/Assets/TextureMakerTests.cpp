// Textures from descriptions: the texels each source draws, in each format,
// row 0 at the bottom, and the descriptions the builder refuses.

#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/GfxDevice/CompressedTextureDecoding.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Support/EngineClasses.h"
#include "Support/TestWorkingDirectory.h"
#include "tools/GameData/Assets/AssetMakers.h"
#include "tools/GameData/Assets/AssetTestSupport.h"

namespace
{
class TextureMaker : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureEngineClassRegistry();
        // Art files in a folder of this process's own: CTest runs each case
        // as a process of its own, and a case reading art that another is
        // writing again would read half a file.
        sContentDir = MakeScratchFolder("texture-maker");
        ASSERT_FALSE(sContentDir.empty());
        WriteArt("art/halves.svg",
                 "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                 "<rect x='0' y='0' width='8' height='4' fill='${top}'/>"
                 "<rect x='0' y='4' width='8' height='4' fill='#0000ff'/></svg>");
        WriteArt("art/text.svg", "<svg xmlns='http://www.w3.org/2000/svg'><text x='0' y='8'>Hi</text></svg>");
        WriteArt("art/linked.svg", "<svg xmlns='http://www.w3.org/2000/svg' "
                                   "xmlns:xlink='http://www.w3.org/1999/xlink'><image xlink:href='/etc/hosts'/></svg>");
        WriteArt("art/styled.svg",
                 "<svg xmlns='http://www.w3.org/2000/svg'><rect fill='url(file:///x#a)' width='1' height='1'/></svg>");
        WriteArt("art/local.svg", "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
                                  "<defs><rect id='r' width='8' height='8' fill='#00ff00'/></defs>"
                                  "<use xlink:href='#r'/></svg>");
    }
    static void WriteArt(const std::string& path, const std::string& text)
    {
        CreateDirectoryRecursive(sContentDir + "/art");
        ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), sContentDir + "/" + path));
    }

    void TearDown() override
    {
        if (m_Texture != nullptr)
            DeleteObject(m_Texture);
    }

    bool Make(const nlohmann::json& description)
    {
        if (m_Texture != nullptr)
            DeleteObject(m_Texture);
        m_Texture = Object::Produce<Texture2D>();
        m_Texture->Reset();
        m_Errors.clear();
        return MakeTexture(description, sContentDir, *m_Texture, m_Errors);
    }
    // Texel (x, y) of an RGBA32 level 0, y from the bottom.
    ColorRGBA32 Texel(int x, int y) const
    {
        const uint8_t* texel = m_Texture->GetRawImageData(0) + (size_t(y) * m_Texture->GetDataWidth() + x) * 4;
        return ColorRGBA32(texel[0], texel[1], texel[2], texel[3]);
    }

    static inline std::string sContentDir;
    Texture2D* m_Texture = nullptr;
    std::vector<std::string> m_Errors;
};
} // namespace

TEST_F(TextureMaker, FlatAndGradientTexelsInEveryFormat)
{
    ASSERT_TRUE(Make({{"size", {4, 2}}, {"format", "RGB565"}, {"flat", "#ff0000"}})) << JoinMessages(m_Errors);
    EXPECT_EQ(kTexFormatRGB565, m_Texture->GetTextureFormat());
    const uint8_t* raw = m_Texture->GetRawImageData(0);
    EXPECT_EQ(0xF800, raw[0] | (raw[1] << 8));

    ASSERT_TRUE(Make({{"size", {2, 2}}, {"format", "RGBA4444"}, {"flat", "#ff000080"}})) << JoinMessages(m_Errors);
    raw = m_Texture->GetRawImageData(0);
    // The engine's four-bit layout: alpha 12-15, red 8-11, green 4-7, blue 0-3.
    EXPECT_EQ(0x8F00, raw[0] | (raw[1] << 8));

    ASSERT_TRUE(Make({{"size", {2, 2}}, {"format", "Alpha8"}, {"flat", "#ffffff40"}})) << JoinMessages(m_Errors);
    EXPECT_EQ(0x40, m_Texture->GetRawImageData(0)[3]);
    EXPECT_EQ(kTexFormatAlpha8, m_Texture->GetTextureFormat());

    // A sky: 0 at the bottom edge, 1 at the top; texel centres sample it.
    ASSERT_TRUE(Make({{"size", {1, 64}},
                      {"format", "RGBA32"},
                      {"gradient", {{"stops", {{0, "#000000"}, {1, "#ffffff"}}}}}}))
        << JoinMessages(m_Errors);
    const int row = int(0.78 * 64);
    EXPECT_NEAR(255 * (row + 0.5) / 64, Texel(0, row).r, 1);
    EXPECT_EQ(0, Texel(0, 0).r / 8);
    EXPECT_EQ(31, Texel(0, 63).r / 8);
}

TEST_F(TextureMaker, SvgArtIsDrawnWithItsVariablesTopRowAtTheTop)
{
    ASSERT_TRUE(Make({{"size", {8, 8}}, {"format", "RGBA32"}, {"svg", "art/halves.svg"}, {"vars", {{"top", "#ff0000"}}}}))
        << JoinMessages(m_Errors);
    EXPECT_EQ(255, Texel(4, 6).r);  // the SVG's top half: the texture's upper rows
    EXPECT_EQ(0, Texel(4, 6).b);
    EXPECT_EQ(255, Texel(4, 1).b);
    EXPECT_EQ(255, Texel(4, 1).a);

    ASSERT_TRUE(Make({{"size", {8, 8}}, {"format", "RGBA32"}, {"svg", "art/local.svg"}})) << JoinMessages(m_Errors);
    EXPECT_EQ(255, Texel(3, 3).g);
}

// An opaque picture as ETC1 blocks, as the engine decodes them: the art's
// top half red in the upper rows, its bottom half blue, four bits a texel.
TEST_F(TextureMaker, OpaqueArtIsStoredAsETC1BlocksTheEngineDecodes)
{
    ASSERT_TRUE(Make({{"size", {8, 8}}, {"format", "ETC1"}, {"svg", "art/halves.svg"}, {"vars", {{"top", "#ff0000"}}}}))
        << JoinMessages(m_Errors);
    EXPECT_EQ(kTexFormatETC_RGB4, m_Texture->GetTextureFormat());
    EXPECT_EQ(1, m_Texture->CountDataMipmaps());
    std::vector<uint8_t> texels(8 * 8 * 4);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC_RGB4, 8, 8, m_Texture->GetRawImageData(0),
                                        size_t(ImageSize(8, 8, kTexFormatETC_RGB4)), 8, 8, texels.data()));
    for (const int y : {0, 3, 4, 7})
    {
        const uint8_t* texel = &texels[(size_t(y) * 8 + 5) * 4];
        const bool top = y >= 4;
        EXPECT_NEAR(top ? 255 : 0, texel[0], 8) << "row " << y;
        EXPECT_NEAR(0, texel[1], 8) << "row " << y;
        EXPECT_NEAR(top ? 0 : 255, texel[2], 8) << "row " << y;
    }
}

// A colour between two RGB565 levels, dithered: every texel at one of the
// two, and over each 4 x 4 tile they average out to the colour itself,
// where the plain blit stores the lower level everywhere. A colour on a
// level stays flat.
TEST_F(TextureMaker, DitheredRGB565KeepsAColourBetweenItsLevelsOnAverage)
{
    ASSERT_TRUE(Make({{"size", {8, 8}}, {"format", "RGB565"}, {"dither", true}, {"flat", "#4c2c4c"}}))
        << JoinMessages(m_Errors);
    const uint8_t* raw = m_Texture->GetRawImageData(0);
    double red = 0, blue = 0;
    for (int i = 0; i < 64; ++i)
    {
        const int texel = raw[2 * i] | (raw[2 * i + 1] << 8);
        const int r = texel >> 11, b = texel & 31;
        EXPECT_TRUE(r == 9 || r == 10) << "texel " << i << ": red level " << r;
        red += r * 255.0 / 31 / 64;
        blue += b * 255.0 / 31 / 64;
    }
    EXPECT_NEAR(0x4c, red, 0.6);
    EXPECT_NEAR(0x4c, blue, 0.6);

    ASSERT_TRUE(Make({{"size", {8, 8}}, {"format", "RGB565"}, {"dither", true}, {"flat", "#52347b"}}))
        << JoinMessages(m_Errors);
    raw = m_Texture->GetRawImageData(0);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ((10 << 11) | (13 << 5) | 15, raw[2 * i] | (raw[2 * i + 1] << 8)) << "texel " << i;
}

TEST_F(TextureMaker, LabelsDrawTheirTextCentredInTheirColour)
{
    ASSERT_TRUE(Make({{"size", {64, 32}},
                      {"format", "RGBA32"},
                      {"label", {{"text", "Play"}, {"font", "DejaVuSans-Bold.ttf"}, {"size", 20}, {"color", "#ffcc00"}}}}))
        << JoinMessages(m_Errors);
    int covered = 0, leftMost = 64, rightMost = -1;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const ColorRGBA32 texel = Texel(x, y);
            if (texel.a > 128)
            {
                ++covered;
                leftMost = std::min(leftMost, x);
                rightMost = std::max(rightMost, x);
                EXPECT_EQ(255, texel.r);  // straight alpha: no dark fringe
                EXPECT_EQ(204, texel.g);
            }
        }
    EXPECT_GT(covered, 100);
    EXPECT_NEAR(64 - 1 - rightMost, leftMost, 3);  // centred
    EXPECT_EQ(0, Texel(0, 0).a);

    EXPECT_FALSE(Make({{"size", {16, 16}},
                       {"format", "Alpha8"},
                       {"label", {{"text", "Far too long"}, {"font", "DejaVuSans.ttf"}, {"size", 20}, {"color", "#ffffff"}}}}));
    EXPECT_TRUE(HasMessage(m_Errors, "does not fit 16 x 16")) << JoinMessages(m_Errors);
}

TEST_F(TextureMaker, RefusesWhatTheBuildMustNotAccept)
{
    struct Case
    {
        nlohmann::json description;
        const char* message;
    };
    const Case cases[] = {
        {{{"size", {200, 100}}, {"format", "RGBA32"}, {"flat", "#ffffff"}}, "size 200 x 100 is not a power of two"},
        {{{"size", {8, 8}}, {"format", "RGBA32"}, {"svg", "art/text.svg"}}, "art/text.svg: holds <text>"},
        {{{"size", {8, 8}}, {"format", "RGBA32"}, {"svg", "art/linked.svg"}}, "href \"/etc/hosts\" names something outside"},
        {{{"size", {8, 8}}, {"format", "RGBA32"}, {"svg", "art/styled.svg"}}, "url(file:///x#a) names something outside"},
        {{{"size", {8, 8}}, {"format", "RGBA32"}, {"svg", "art/halves.svg"}}, "no value for ${top}"},
        {{{"size", {8, 8}}, {"format", "RGBA32"}, {"svg", "../secret.svg"}}, "cannot be read"},
        {{{"size", {8, 8}}, {"format", "DXT1"}, {"flat", "#ffffff"}}, "format \"DXT1\" is none of RGBA32"},
        {{{"size", {8, 8}}, {"format", "ETC1"}, {"flat", "#ffffff80"}},
         "format ETC1 holds no alpha, but texel (0, 0) from the top left is not opaque"},
        {{{"size", {8, 8}}, {"format", "ETC1"}, {"flat", "#ffffff"}, {"mipmaps", true}}, "format ETC1 is for pictures"},
        {{{"size", {8, 8}}, {"format", "RGBA4444"}, {"flat", "#ffffff"}, {"dither", true}}, "dither is for format RGB565"},
        {{{"size", {8, 8}}, {"format", "RGBA32"}, {"flat", "#fff"}, {"gradient", {}}}, "exactly one source"},
        {{{"size", {8, 8}}, {"format", "RGBA32"}, {"flat", "red"}}, "flat: expected a colour"},
        {{{"size", {8, 8}}, {"format", "RGBA32"}, {"flat", "#ffffff"}, {"colour", 1}}, "no field \"colour\""},
        {{{"size", {8, 8}}, {"format", "RGBA32"}, {"gradient", {{"stops", {{1, "#000000"}, {0, "#ffffff"}}}}}},
         "positions must rise"},
        {{{"size", {8, 8}}, {"format", "RGBA32"},
          {"label", {{"text", "A"}, {"font", "../../etc/passwd"}, {"size", 8}, {"color", "#ffffff"}}}},
         "is no font file"},
        {{{"size", {8, 8}}, {"format", "RGBA32"}, {"flat", "#ffffff"},
          {"overlay", {{"text", "A"}, {"font", "DejaVuSans.ttf"}, {"size", 8}, {"color", "#000000"}}}},
         "an overlay lies over an svg, a road or a gradient"},
        {{{"size", {32, 32}}, {"format", "RGBA32"}, {"svg", "art/halves.svg"}, {"vars", {{"top", "#ff0000"}}},
          {"overlay", {{"price", "Guard-Archer-0"}, {"font", "DejaVuSans.ttf"}, {"size", 8}, {"color", "#000000"}}}},
         "overlay.price: only the game-data builder knows a guard's cost"},
        {{{"size", {32, 32}}, {"format", "RGBA32"}, {"svg", "art/halves.svg"}, {"vars", {{"top", "#ff0000"}}},
          {"overlay", {{"text", "7"}, {"font", "DejaVuSans.ttf"}, {"size", 8}, {"color", "#000000"},
                       {"box", {20, 20, 16, 16}}}}},
         "overlay.box must be [x, y, width, height] in whole texels inside the texture"},
        {{{"size", {32, 32}}, {"format", "RGBA32"},
          {"road", {{"links", nlohmann::json::array()}, {"spots", nlohmann::json::array()},
                    {"spawns", nlohmann::json::array()}, {"goal", nlohmann::json::array()}, {"ground", "#000000"},
                    {"path", "#ffffff"}, {"spot", "#ffffff"}, {"spawn", "#ffffff"}, {"goalColor", "#ffffff"}}}},
         "road.links: a road has one link or more"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(Make(c.description)) << c.message;
        EXPECT_TRUE(HasMessage(m_Errors, c.message)) << c.message << " not in\n" << JoinMessages(m_Errors);
    }
}

// A price over an icon: the label's texels lie over the art inside its box
// and the art shows everywhere else.
TEST_F(TextureMaker, AnOverlayDrawsItsLabelOverTheArtInItsBox)
{
    ASSERT_TRUE(Make({{"size", {32, 32}},
                      {"format", "RGBA32"},
                      {"svg", "art/halves.svg"},
                      {"vars", {{"top", "#ff0000"}}},
                      {"overlay",
                       {{"text", "70"}, {"font", "DejaVuSans-Bold.ttf"}, {"size", 12}, {"color", "#ffffff"},
                        {"box", {0, 16, 32, 16}}}}}))
        << JoinMessages(m_Errors);
    int white = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const ColorRGBA32 texel = Texel(x, y);
            EXPECT_EQ(255, texel.a) << x << ", " << y;  // the art is opaque; the label keeps it so
            if (texel.r > 200 && texel.g > 200 && texel.b > 200)
            {
                ++white;
                EXPECT_LT(y, 16) << "the label left its box (the lower half, rows 0-15 from the bottom)";
            }
        }
    EXPECT_GT(white, 20);
    EXPECT_EQ(255, Texel(1, 30).r);  // the red top half is untouched
    EXPECT_EQ(0, Texel(1, 30).b);
}

// A chapter's road: its links in the path colour fitted above the bottom
// fifth, which stays the ground's for the chapter's name; a spot, a spawn
// and the goal in their own colours at their places.
TEST_F(TextureMaker, ARoadDrawsThePathItsSpotsSpawnsAndGoalAboveTheBottomFifth)
{
    ASSERT_TRUE(Make({{"size", {64, 64}},
                      {"format", "RGBA32"},
                      {"road",
                       {{"links", {{-10, 0, 10, 0}}},
                        {"spots", {{0, 0}}},
                        {"spawns", {{10, 0}}},
                        {"goal", {{-10, 0}}},
                        {"ground", "#000000"},
                        {"path", "#ffffff"},
                        {"spot", "#ff0000"},
                        {"spawn", "#00ff00"},
                        {"goalColor", "#0000ff"}}}}))
        << JoinMessages(m_Errors);
    // The road runs across the middle of the upper four fifths: texture row
    // 64 - 25.6 = 38 from the bottom (rows count up).
    const int row = 64 - 26;
    EXPECT_GT(Texel(20, row).r, 200);
    EXPECT_GT(Texel(20, row).g, 200);
    const ColorRGBA32 spot = Texel(32, row);
    EXPECT_GT(spot.r, 200);
    EXPECT_LT(spot.g, 60);
    EXPECT_GT(Texel(57, row).g, 200);  // the spawn at the right end
    EXPECT_LT(Texel(57, row).r, 60);
    EXPECT_GT(Texel(7, row).b, 200);  // the goal at the left end
    for (int y = 0; y < 12; ++y)
        for (int x = 8; x < 56; ++x)
            ASSERT_LT(Texel(x, y).r + Texel(x, y).g + Texel(x, y).b, 30) << "the bottom fifth holds art at " << x;
}

namespace
{
// Every "palette:NAME" text of value replaced by the palette's colour, as
// the builder does before a texture reaches its maker.
void ResolvePaletteNames(nlohmann::json& value, const nlohmann::json& palette)
{
    if (value.is_string() && value.get<std::string>().rfind("palette:", 0) == 0)
        value = palette.at(value.get<std::string>().substr(8));
    else if (value.is_object() || value.is_array())
        for (nlohmann::json& item : value)
            ResolvePaletteNames(item, palette);
}
} // namespace

// The fifteen awards as textures.jsonc draws them: each one's icon differs
// from every other's in a good part of its texels, so no two awards look
// alike in the grid, and the badges' digits are baked large enough to read.
TEST_F(TextureMaker, TheFifteenAwardsAreDistinctPictures)
{
    const nlohmann::json palette = ReadContentFile("palette.jsonc");
    const nlohmann::json textures = ReadContentFile("textures.jsonc");
    std::vector<std::vector<uint8_t>> icons;
    for (int award = 0; award < 15; ++award)
    {
        const std::string name = "Award" + std::to_string(award);
        ASSERT_TRUE(textures.contains(name)) << name;
        nlohmann::json description = textures[name];
        // A badge's digit is drawn at some quarter of its bake on the small
        // screen's award cell: baked at 48 or more it stays readable.
        if (description.contains("overlay"))
            EXPECT_GE(description["overlay"].value("size", 0), 48) << name;
        ResolvePaletteNames(description, palette);
        Texture2D* texture = Object::Produce<Texture2D>();
        texture->Reset();
        std::vector<std::string> errors;
        const bool made = MakeTexture(description, NIVEX_GAME_CONTENT, *texture, errors);
        if (made)
        {
            // Compared as RGBA32 whatever format the icons are stored in.
            const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
            std::vector<uint8_t> texels(size_t(width) * size_t(height) * 4);
            ImageReference stored, plain(width, height, width * 4, kTexFormatRGBA32, texels.data());
            texture->GetImageReference(&stored, 0, 0);
            BlitImage(plain, stored, 0);
            icons.push_back(std::move(texels));
        }
        DeleteObject(texture);
        ASSERT_TRUE(made) << name << ": " << JoinMessages(errors);
    }
    for (size_t a = 0; a < icons.size(); ++a)
        for (size_t b = a + 1; b < icons.size(); ++b)
        {
            size_t differing = 0;
            for (size_t i = 0; i < icons[a].size(); i += 4)
            {
                int distance = 0;
                for (size_t c = 0; c < 4; ++c)
                    distance += std::abs(int(icons[a][i + c]) - int(icons[b][i + c]));
                differing += distance > 60;
            }
            EXPECT_GT(differing, icons[a].size() / 4 / 20) << "awards " << a << " and " << b << " look alike";
        }
}
