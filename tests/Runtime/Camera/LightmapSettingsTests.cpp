/*
 * Covers the list of lightmaps a level holds and the step that makes one of them current for
 * drawing. Lists are stored with SetLightmaps or AppendLightmaps, GetLightmapTextures resolves an
 * index to texture IDs, and SetupLightmaps turns an index and a tiling vector into shader
 * keywords, bound textures and built-in shader values. Those results are global state, so the
 * tests read them back by name and the fixture clears the keywords afterwards.
 */
#include <gtest/gtest.h>

#include "External/zelvik/Library/ShaderLookups.h"
#include "External/zelvik/Library/TexEnv.h"
#include "LightingFixture.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Support/LogCapture.h"

// Adds a LightmapSettings object to the lighting fixture, along with helpers that read the global
// shader state by name.
class LightmapTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        lightmaps = Object::Produce<LightmapSettings>();
        lightmaps->Reset();
        lightmaps->Awake(kDefaultAwakeFromLoad);
    }
    void TearDown() override
    {
        // Runs in reverse of SetUp: the settings go while the device still exists, and the
        // keywords are cleared because they are global and would otherwise carry over into the
        // next test.
        DeleteObject(lightmaps);
        SetGlobalShaderKeywords(0);
        LightingTest::TearDown();
    }

    static bool KeywordOn(const char* name)
    {
        // The keyword's index is its bit in the global mask. FindOrAdd registers a name not seen
        // before, so asking about one gives it a bit rather than failing.
        return (GetGlobalShaderKeywords() & (1u << ShaderKeywords::FindOrAdd(name))) != 0;
    }
    static TextureID BoundTexture(const char* name)
    {
        return Zelvik::GetBuiltinTexEnv(FastPropertyName(name).index)->GetEffectiveTexture();
    }

    LightmapSettings* lightmaps = nullptr;
};

TEST_F(LightmapTest, AppendingPastTheLimitKeepsWhatFitsAndResolvesIt)
{
    Texture2D* map = MakeSolidTexture(4, 4, ColorRGBA32(255, 0, 0, 255));
    // 250 entries plus 10 would make 260; with a limit of 254 the first 4 are kept, so added[3]
    // lands at index 253.
    lightmaps->SetLightmaps(std::vector<LightmapData>(250));
    std::vector<LightmapData> added(10);
    added[3].m_Lightmap = map;
    LogCapture log;
    lightmaps->AppendLightmaps(added);
    EXPECT_EQ(lightmaps->GetLightmaps().size(), 254u);
    EXPECT_EQ(
        log.Count(
            "Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 4 "
            "lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps."),
        1u);
    EXPECT_EQ(lightmaps->GetLightmapTextures(253).lightmap, map->GetTextureID());
    // Index 252 is added[2], which has no texture. Indices 254 and -1 lie outside the list and
    // must resolve to 0 in the same way.
    EXPECT_EQ(lightmaps->GetLightmapTextures(252).lightmap, 0u);
    EXPECT_EQ(lightmaps->GetLightmapTextures(254).lightmap, 0u);
    EXPECT_EQ(lightmaps->GetLightmapTextures(-1).lightmap, 0u);
}

TEST_F(LightmapTest, SetupBindsTheLightmapsKeywordsAndScaleOffset)
{
    Texture2D* map = MakeSolidTexture(4, 4, ColorRGBA32(255, 0, 0, 255));
    Texture2D* indirect = MakeSolidTexture(4, 4, ColorRGBA32(0, 255, 0, 255));
    std::vector<LightmapData> list(2);
    list[0].m_Lightmap = map;
    list[1].m_Lightmap = map;
    list[1].m_IndirectLightmap = indirect;
    lightmaps->SetLightmaps(list);

    const Vector4f tiling(0.5f, 0.25f, 0.1f, 0.2f);
    ASSERT_TRUE(SetupLightmaps(lightmaps, 0, tiling, true));
    EXPECT_TRUE(KeywordOn("LIGHTMAP_ON"));
    EXPECT_FALSE(KeywordOn("LIGHTMAP_OFF"));
    EXPECT_EQ(BoundTexture("nivex_Lightmap"), map->GetTextureID());
    // A missing indirect map shows the built-in black texture.
    EXPECT_EQ(BoundTexture("nivex_LightmapInd"), GetBuiltinBlackTextureID());
    // The vector holds scale in x and y and offset in z and w. The matrix carries the same
    // numbers, with the scales 0.5 and 0.25 on the diagonal and the offsets 0.1 and 0.2 in column
    // 3.
    EXPECT_EQ(*Zelvik::GetBuiltinVector(FastPropertyName("nivex_LightmapST").index), tiling);
    const Matrix4x4f& matrix = *Zelvik::GetBuiltinMatrix(FastPropertyName("nivex_LightmapMatrix").index);
    EXPECT_EQ(matrix.Get(0, 0), 0.5f);
    EXPECT_EQ(matrix.Get(1, 1), 0.25f);
    EXPECT_EQ(matrix.Get(0, 3), 0.1f);
    EXPECT_EQ(matrix.Get(1, 3), 0.2f);
    EXPECT_EQ(matrix.Get(2, 2), 1.0f);

    ASSERT_TRUE(SetupLightmaps(lightmaps, 1, Vector4f(1, 1, 0, 0), false));
    EXPECT_EQ(BoundTexture("nivex_LightmapInd"), indirect->GetTextureID());

    // Index 2 is the first past the two entries; the others are far outside or negative. The call
    // before the loop left LIGHTMAP_ON set, so the first failure has to switch the keywords over.
    for (int index : {2, 254, 255, -1})
    {
        EXPECT_FALSE(SetupLightmaps(lightmaps, index, tiling, true)) << index;
        EXPECT_TRUE(KeywordOn("LIGHTMAP_OFF"));
        EXPECT_FALSE(KeywordOn("LIGHTMAP_ON"));
    }
}
