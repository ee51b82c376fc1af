/*
 * Checks that fog, ambient, flare and halo settings reach the places that use them: the built-in
 * shader vectors, the GL light model, the lights' flare and halo entries, and the pixels drawn.
 * Tests change the fixture's settings object and either read the state back or draw a quad and
 * compare one pixel with a value worked out by hand. Drawing tests set lights, material and fog
 * first, then clear, draw and read. The loading test uses settings objects of its own and edits
 * their stored bytes, to reach values that a setter would correct.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderLookups.h"
#include "LightingFixture.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Support/ObjectStreams.h"

namespace
{
Vector4f Builtin(const char* name)
{
    // The pointer is used unchecked, so the name must be that of a built-in vector. The result is
    // a copy; call again after a setting changes.
    return *Zelvik::GetBuiltinVector(FastPropertyName(name).index);
}

} // namespace

TEST_F(LightingTest, FogModeAndFactorFollowTheFogSwitch)
{
    settings->SetUseFog(false);
    for (int mode : {1, 2, 3})
    {
        settings->SetFogMode(mode);
        // With fog switched off the reported mode is 0 and the factor 0, whichever mode was set.
        EXPECT_EQ(Zelvik::CurrentFogMode(), 0) << mode;
        EXPECT_EQ(settings->FogFactor(10.0f), 0.0f);
    }
    settings->SetUseFog(true);
    settings->SetFogMode(2);
    settings->SetFogDensity(0.1f);
    EXPECT_EQ(Zelvik::CurrentFogMode(), 2);
    // The factor is the share of fog, not of the object's own colour: density 0.1 at distance 10
    // gives 1 - exp(-1), about 0.63.
    EXPECT_FLOAT_EQ(settings->FogFactor(10.0f), 1.0f - std::exp(-1.0f));
}

TEST_F(LightingTest, FogModesOutsideTheGLModesBecomeExponentialSquared)
{
    // Fog has to be on, or CurrentFogMode would report 0 for each case and the second check would
    // prove nothing.
    settings->SetUseFog(true);
    struct Case
    {
        int given, expected;
    };
    // Modes 0 to 3 are kept, 0 included. Values below or above that range, such as -1, 4 and 1000,
    // become 3.
    for (const Case& c : {Case{4, 3}, Case{-1, 3}, Case{0, 0}, Case{1, 1}, Case{1000, 3}})
    {
        settings->SetFogMode(c.given);
        EXPECT_EQ(settings->GetFogMode(), c.expected) << c.given;
        EXPECT_EQ(Zelvik::CurrentFogMode(), c.expected) << c.given;
    }
}

TEST_F(LightingTest, StoredSettingsAreMadeConsistentOnLoad)
{
    struct Case
    {
        float density, halo;
        int fogMode;
        float expectedDensity, expectedHalo;
        int expectedMode;
    };
    // Density and halo strength are held to 0 to 1, NaN becomes 0, and a mode outside 0 to 3
    // becomes 3. The last row is valid and must come through unchanged.
    const Case cases[] = {{2.0f, -1.0f, 4, 1.0f, 0.0f, 3},
                          {-0.5f, 3.0f, -1, 0.0f, 1.0f, 3},
                          {NAN, NAN, 0, 0.0f, 0.0f, 0},
                          {0.3f, 0.25f, 2, 0.3f, 0.25f, 2}};
    for (const Case& c : cases)
    {
        RenderSettings* loaded = Object::Produce<RenderSettings>();
        loaded->Reset();
        loaded->SetUseFog(true);
        loaded->SetFogDensity(c.density);
        loaded->SetHaloStrength(c.halo);
        // The stored mode, written past the setter's own check.
        loaded->SetFogMode(2);
        std::vector<uint8_t> bytes = WriteObject(*loaded);
        // m_Fog, padding, four colour floats, then the mode.
        const int32_t mode = c.fogMode;
        // The mode sits at byte 20, after 4 bytes of switch and padding and 16 of colour. A field
        // stored ahead of it would move it, and this copy would then overwrite something else.
        std::memcpy(&bytes[4 + 16], &mode, 4);
        RenderSettings* read = Object::Produce<RenderSettings>();
        ASSERT_TRUE(ReadObject(*read, bytes));
        read->CheckConsistency();
        // NaN compares unequal to everything, so this also fails if a NaN gets through the check.
        EXPECT_EQ(read->GetFogDensity(), c.expectedDensity);
        EXPECT_EQ(read->GetHaloStrength(), c.expectedHalo);
        EXPECT_EQ(read->GetFogMode(), c.expectedMode) << c.fogMode;
        DeleteObject(read);
        DeleteObject(loaded);
    }
}

TEST_F(LightingTest, FogValuesReachTheBuiltinVectorsAtOnce)
{
    settings->SetFogColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(Builtin("nivex_FogColor").x, 0.1f);
    EXPECT_EQ(Builtin("nivex_FogColor").w, 0.4f);
    settings->SetLinearFogStart(2.0f);
    settings->SetLinearFogEnd(9.0f);
    settings->SetFogDensity(0.5f);
    // The scalars are read from different components, z, y and w, so a value written to x alone
    // would fail.
    EXPECT_EQ(Builtin("nivex_FogStart").z, 2.0f);
    EXPECT_EQ(Builtin("nivex_FogEnd").y, 9.0f);
    EXPECT_EQ(Builtin("nivex_FogDensity").w, 0.5f);
}

TEST_F(LightingTest, ADirectionalLightAtSixtyDegreesUnderAmbient)
{
    settings->SetAmbientLight(ColorRGBAf(0.4f, 0.4f, 0.4f, 1.0f));
    // Forward turned 120 degrees about y: (sin 120, 0, cos 120). The quad's
    // normal (0, 0, 1) meets the direction towards the light at 60 degrees.
    Light& light = MakeLight(kLightDirectional, Vector3f::zero, Vector3f(0, 120, 0));
    device->SetColorMaterialAndLighting(true, false, 0);
    device->SetMaterial(ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0, 0, 0, 1),
                        ColorRGBAf(0, 0, 0, 1), 0.0f);
    settings->ApplyAmbient();
    Light* lights[] = {&light};
    SetupObjectLights(1, lights);
    device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    DrawLitMesh(MakeQuadMesh(0.0f));

    float ambient[4] = {};
    GLES().GetFloatv(gl::LIGHT_MODEL_AMBIENT, ambient);
    // This path halves all four components: 0.4 becomes 0.2 and the alpha of 1 becomes 0.5.
    // SetupVertexLightsWithAmbient, tested below, leaves alpha alone.
    EXPECT_FLOAT_EQ(ambient[0], 0.2f);
    EXPECT_FLOAT_EQ(ambient[2], 0.2f);
    EXPECT_FLOAT_EQ(ambient[3], 0.5f);
    // Ambient 0.2 plus diffuse cos 60 = 0.5.
    const uint8_t lit = uint8_t(255 * 0.7f + 0.5f);
    EXPECT_TRUE(ColorNear(ColorRGBA32(lit, lit, lit, 255), ReadAt(0.5f, 0.5f), 2));
}

TEST_F(LightingTest, AQuadUnderExponentialSquaredFogReadsTheFogFormula)
{
    // Eye depth 0.5 with identity matrices; density 2: f = exp(-(2 x 0.5)^2).
    settings->SetUseFog(true);
    settings->SetFogMode(3);
    settings->SetFogDensity(1.0f);
    settings->SetFogColor(ColorRGBAf(0, 0, 1, 1));
    const float density = 1.0f, depth = 0.5f;
    GfxFogParams fog;
    fog.mode = Zelvik::CurrentFogMode();
    fog.color = settings->GetFogColor();
    // Density comes from the built-in vector and not from the settings, so the pixel also depends
    // on the setter having filled that vector.
    fog.density = Builtin("nivex_FogDensity").x;
    device->SetFog(fog);
    // Unlit: the white of the material's emission stands in for the vertex colour.
    device->SetColorMaterialAndLighting(true, false, 0);
    device->SetMaterial(ColorRGBAf(0, 0, 0, 1), ColorRGBAf(0, 0, 0, 1), ColorRGBAf(0, 0, 0, 1),
                        ColorRGBAf(1, 1, 1, 1), 0.0f);
    device->DisableLights(0);
    device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    // Clip-space z = -0.5 lies at eye distance 0.5 in front of an identity view.
    DrawLitMesh(MakeQuadMesh(-depth));
    // With density 1 and depth 0.5, f = exp(-0.25), about 0.78. Red and green fade from 255 to
    // about 199, while blue stays at 255 because the white quad and the blue fog both have it in
    // full.
    const float f = std::exp(-(density * depth) * (density * depth));
    const ColorRGBA32 expected(uint8_t(255 * f + 0.5f), uint8_t(255 * f + 0.5f), uint8_t(255 + 0.5f), 255);
    EXPECT_TRUE(ColorNear(expected, ReadAt(0.5f, 0.5f), 2));
    // Fog is device state and would otherwise stay on for later drawing.
    device->DisableFog();
}

TEST_F(LightingTest, VertexLightsWithAmbientSkipNullsAndHalveOnlyTheColour)
{
    settings->SetAmbientLight(ColorRGBAf(0.4f, 0.6f, 0.8f, 1.0f));
    Light& a = MakeLight(kLightDirectional, Vector3f::zero);
    Light& b = MakeLight(kLightPoint, Vector3f::zero);
    // The count of 3 includes the null. The lights are packed without a gap, so b takes LIGHT1 and
    // LIGHT2 stays off.
    Light* lights[] = {&a, nullptr, &b};
    SetupVertexLightsWithAmbient(lights, 3);
    float ambient[4] = {};
    GLES().GetFloatv(gl::LIGHT_MODEL_AMBIENT, ambient);
    // Green is halved from 0.6 to 0.3 while alpha keeps its 1.
    EXPECT_FLOAT_EQ(ambient[1], 0.3f);
    EXPECT_FLOAT_EQ(ambient[3], 1.0f);
    EXPECT_TRUE(GLES().IsEnabled(gl::LIGHT0));
    EXPECT_TRUE(GLES().IsEnabled(gl::LIGHT1));
    EXPECT_FALSE(GLES().IsEnabled(gl::LIGHT2));
}

TEST_F(LightingTest, FlareAndHaloStrengthReachEveryEnabledLight)
{
    Flare* flare = Object::Produce<Flare>();
    Light& on = MakeLight(kLightPoint, Vector3f::zero);
    Light& off = MakeLight(kLightPoint, Vector3f::zero);
    on.SetFlare(flare);
    off.SetFlare(flare);
    off.SetEnabled(false);
    // An assertion, because the handle is used to look up an entry that is read without a null
    // check. The disabled light has given its handle up and holds -1.
    ASSERT_NE(on.GetFlareHandle(), -1);
    EXPECT_EQ(off.GetFlareHandle(), -1);
    settings->SetFlareStrength(0.25f);
    EXPECT_EQ(GetFlareManager().GetEntry(on.GetFlareHandle())->brightness, 0.25f);

    on.SetDrawHalo(true);
    settings->SetHaloStrength(0.2f);
    ASSERT_NE(HaloOf(on.GetHaloHandle()), nullptr);
    // The halo's size is the strength times the light's range, so it changes with either one.
    EXPECT_FLOAT_EQ(HaloOf(on.GetHaloHandle())->size, 0.2f * on.GetRange());
    // The light must let go of the flare before the flare is deleted.
    on.SetFlare(nullptr);
    DeleteObject(flare);
}

TEST_F(LightingTest, TheRenderSettingsClassStartUpBuildsTheBuiltinTextures)
{
    // The textures are released first, and checked to be gone, so that the later checks can pass
    // only if InitializeClass builds them.
    ReleaseBuiltinTexturesForTests();
    ASSERT_EQ(GetBuiltinWhiteTexture(), nullptr);
    RenderSettings::InitializeClass();
    EXPECT_NE(GetBuiltinWhiteTexture(), nullptr);
    EXPECT_NE(GetBuiltinHaloTexture(), nullptr);
}
