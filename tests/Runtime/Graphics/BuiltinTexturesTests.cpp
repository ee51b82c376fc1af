/*
 * Checks the light attenuation curve by itself, then the engine's built-in textures on a headless
 * GL device. The fixture sets up the class registry and the device; the larger test calls
 * InitializeBuiltinTextures first and then reads back texels, settings and texture-environment
 * bindings. It ends by initialising again to show that this adds no textures.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "External/zelvik/Library/ShaderLookups.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Support/EngineClasses.h"
#include "Support/HeadlessGL.h"

namespace
{
class BuiltinTextures : public HeadlessGLTest
{
protected:
    void SetUp() override
    {
        HeadlessGLTest::SetUp();
        EnsureEngineClassRegistry();
        CreateDevice();
    }
    void TearDown() override
    {
        // Runs before the base teardown, in the reverse order of SetUp, so the textures go while
        // the rest of the fixture still stands.
        ReleaseBuiltinTexturesForTests();
        HeadlessGLTest::TearDown();
    }
    static uint8_t TexelByte(Texture2D& texture, int x, int y, int channel)
    {
        // Reads the texture's first level in place. The column is scaled by the format's bytes per
        // texel, so channel is a byte offset inside one texel and its meaning depends on the
        // format; an Alpha8 texel has channel 0 only.
        ImageReference level;
        EXPECT_TRUE(texture.GetImageReference(&level));
        return level.GetRowPtr(y)[x * GetBytesFromTextureFormat(level.GetFormat()) + channel];
    }
};
} // namespace

TEST(LightAttenuation, CurveFadesToZeroAtTheRange)
{
    EXPECT_EQ(LightAttenuationCurve(0.0f), 1.0f);
    // The expected values fit 1 / (1 + 25x): 0.64 gives 1 / 17 and 0.82 gives 1 / 21.5. The
    // further factor 0.5 fits a linear fade from 1 at 0.64 down to 0 at 1.0, with 0.82 halfway.
    EXPECT_FLOAT_EQ(LightAttenuationCurve(0.64f), 1.0f / 17.0f);
    EXPECT_NEAR(LightAttenuationCurve(0.82f), 1.0f / 21.5f * 0.5f, 1e-6f);
    EXPECT_NEAR(LightAttenuationCurve(1.0f), 0.0f, 1e-7f);
    EXPECT_EQ(LightAttenuationCurve(1.5f), 0.0f);
}

TEST_F(BuiltinTextures, ContentsBindingsAndDefaults)
{
    InitializeBuiltinTextures();
    Texture2D* halo = GetBuiltinHaloTexture();
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(TexelByte(*halo, 32, 32, 0), 255);
    EXPECT_EQ(TexelByte(*halo, 0, 0, 0), 0);
    // Column 48 is 16 texels from the centre at 32, half the way out, and 255 * (1 - 0.5 * 0.5) =
    // 191.25 is stored as 191.
    EXPECT_EQ(TexelByte(*halo, 48, 32, 0), 191);
    EXPECT_EQ(halo->GetWrapMode(), 1);
    EXPECT_EQ(halo->GetHideFlags(), 13);

    Texture2D* attenuation = GetBuiltinAttenuationTexture();
    ASSERT_NE(attenuation, nullptr);
    EXPECT_EQ(attenuation->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(attenuation->GetDataWidth(), 1024);
    EXPECT_EQ(TexelByte(*attenuation, 0, 0, 0), 255);
    // Column x holds the curve at x / 1024, rounded to the nearest byte. At 1023 the curve is
    // about 0.0001, so the byte is 0.
    EXPECT_EQ(TexelByte(*attenuation, 1023, 0, 0), uint8_t(LightAttenuationCurve(1023.0f / 1024) * 255 + 0.5f));

    Texture2D* white = GetBuiltinWhiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(TexelByte(*white, 3, 3, 2), 255);
    EXPECT_EQ(white->GetAnisoLevel(), 0);

    // Each environment shows its texture; the ramp's column 200 is 200 in all bytes of both rows.
    int index = -1;
    ASSERT_TRUE(GetBuiltinTexEnvParamIndex("white", index));
    EXPECT_EQ(Zelvik::GetBuiltinTexEnvAt(index)->GetEffectiveTexture(), white->GetTextureID());
    ASSERT_TRUE(GetBuiltinTexEnvParamIndex("nivex_Lightmap", index));
    EXPECT_EQ(Zelvik::GetBuiltinTexEnvAt(index)->GetEffectiveTexture(), GetBuiltinBlackTextureID());
    ASSERT_TRUE(GetBuiltinTexEnvParamIndex("greyscaleRamp", index));
    const TextureID ramp = Zelvik::GetBuiltinTexEnvAt(index)->GetEffectiveTexture();
    ASSERT_TRUE(GetBuiltinTexEnvParamIndex("grayscaleRamp", index));
    EXPECT_EQ(Zelvik::GetBuiltinTexEnvAt(index)->GetEffectiveTexture(), ramp);
    Texture2D* rampTexture = nullptr;
    std::vector<Object*> textures;
    Object::FindObjectsOfClassID(Texture2D::kClassID, &textures);
    for (Object* object : textures)
        if (static_cast<Texture2D*>(object)->GetTextureID() == ramp)
            rampTexture = static_cast<Texture2D*>(object);
    ASSERT_NE(rampTexture, nullptr);
    for (int y = 0; y < 2; ++y)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(TexelByte(*rampTexture, 200, y, c), 200);

    EXPECT_NE(GetDefaultTextureForDimension(kTexDim2D), 0);
    EXPECT_EQ(GetDefaultTextureForDimension(kTexDimAny), GetDefaultTextureForDimension(kTexDim2D));
    EXPECT_EQ(GetDefaultTextureForDimension(kTexDim3D), 0);
    EXPECT_EQ(GetDefaultTextureForDimension(kTexDimCUBE), 0);
    EXPECT_EQ(GetDefaultTextureForDimension(0), 0);
    EXPECT_TRUE(GetGfxDevice().IsTexture(white->GetTextureID()));

    // Passing nullptr asks for the number of objects without collecting them.
    const size_t count = Object::FindObjectsOfClassID(Texture::kClassID, nullptr);
    InitializeBuiltinTextures();
    EXPECT_EQ(Object::FindObjectsOfClassID(Texture::kClassID, nullptr), count);
}
