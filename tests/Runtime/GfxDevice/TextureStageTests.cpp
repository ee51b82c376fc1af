/*
 * Runs shader texture stages through the graphics device and checks what reaches GL. A stage packs
 * its colour and alpha operations into two words; creating combiners turns stages into a device
 * record, and applying that record takes textures, vectors and constant colours by name from a
 * property sheet. Results are judged by pixels read back, by recorded GL calls or by the device's
 * own state and counters. Later tests drive the device directly: its texture unit cache, generated
 * coordinates, built-in parameters, immediate drawing and texture vectors. Each record a test gets
 * is destroyed through the device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Support/LogCapture.h"
#include "Support/ShaderDevice.h"

namespace
{
class TextureStages : public ShaderDeviceTest
{
protected:
    void SetUp() override
    {
        ShaderDeviceTest::SetUp();
        mainTex.Init("_MainTex");
        tint.Init("_TintColor");
        props.reset(new Zelvik::ShaderProperties());
    }
    void TearDown() override
    {
        // The sheet goes before the base fixture tears down, the reverse of the order in SetUp.
        props.reset();
        ShaderDeviceTest::TearDown();
    }

    // The device's combiners for the stages shown with props.
    TextureCombiners* CreateCombiners(int count, const Zelvik::TextureStage* stages)
    {
        return Zelvik::CreateStageCombiners(*device, count, stages, props.get(), false, false);
    }

    Zelvik::TextureStage Stage(uint32_t color, uint32_t alpha)
    {
        // textureID holds the index of the property name, not a GL texture, so the texture itself
        // is looked up in props. A case that wants a constant colour has to set it on the returned
        // stage.
        Zelvik::TextureStage stage;
        stage.textureID = mainTex.index;
        stage.colorCombine = color;
        stage.alphaCombine = alpha;
        return stage;
    }

    FastPropertyName mainTex;
    FastPropertyName tint;
    std::unique_ptr<Zelvik::ShaderProperties> props;
};

size_t CountTexEnv(const GLESRecorder& calls, GLenum pname)
{
    // The recorder keeps arguments as doubles, hence the cast. Argument 1 of glTexEnvi is the
    // parameter name, so the count covers every unit and every value sent for that parameter.
    size_t count = 0;
    for (const GLESRecordedCall& call : calls.CallsNamed("glTexEnvi"))
        if (call.args[1] == double(pname))
            ++count;
    return count;
}
} // namespace

TEST_F(TextureStages, CombinersOnPixels)
{
    struct Case
    {
        const char* name;
        uint32_t color;
        uint32_t alpha;
        ColorRGBA32 texture;
        ColorRGBAf vertexColor;
        bool constant;
        ColorRGBA32 expected;
    };
    // The doubled case shows scaling and clamping: 128 * 2 = 256 stops at 255, while 64 and 32
    // become 128 and 64. Its alpha word is not doubled. In the lerp case the texture's alpha is 0,
    // so the colour is wholly the blue primary, and the alpha result is the texture's 0, not the
    // primary's 1.
    const Case cases[] = {
        {"texture * primary", 0x01010103, 0x01010103, ColorRGBA32(255, 255, 255, 255), ColorRGBAf(1, 0, 0, 1),
         false, ColorRGBA32(255, 0, 0, 255)},
        {"constant", 0x01020000, 0x01020000, ColorRGBA32(255, 255, 255, 255), ColorRGBAf(0, 1, 0, 1), true,
         ColorRGBA32(255, 0, 255, 255)},
        {"texture * primary, doubled", 0x02010103, 0x01010103, ColorRGBA32(128, 64, 32, 255),
         ColorRGBAf(1, 1, 1, 1), false, ColorRGBA32(255, 128, 64, 255)},
        {"lerp(texture alpha) of texture and primary", 0x01018503, 0x01050004, ColorRGBA32(255, 0, 0, 0),
         ColorRGBAf(0, 0, 1, 1), false, ColorRGBA32(0, 0, 255, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        props->SetTexture(mainTex.index, MakeSolidTexture(4, 4, c.texture));
        Zelvik::TextureStage stage = Stage(c.color, c.alpha);
        stage.hasConstantColor = c.constant;
        // The constant is bound to a property, so its value comes from _TintColor in the sheet.
        // That magenta differs from the green vertex colour of the constant case, so the pixel
        // tells which of the two was used.
        stage.constantColor.SetProperty(tint.index);
        props->SetVector(tint.index, 1, 0, 1, 1);
        TextureCombiners* combiners = CreateCombiners(1, &stage);
        ASSERT_NE(nullptr, combiners);
        // None of the expected colours is opaque black, so a quad that fails to draw cannot pass.
        device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        Zelvik::SetStageCombiners(*device, combiners, &stage, props.get());
        DrawQuad(c.vertexColor);
        EXPECT_TRUE(ColorNear(c.expected, ReadAt(0.5f, 0.5f), 1));
        device->DestroyCombiners(combiners);
        // Destroying also nulls the caller's pointer.
        EXPECT_EQ(nullptr, combiners);
    }
}

TEST_F(TextureStages, TheAlphaCombinerIsSkippedOnlyForDotProducts)
{
    props->SetTexture(mainTex.index, MakeSolidTexture(4, 4, ColorRGBA32(255, 255, 255, 255)));
    struct Case
    {
        const char* name;
        uint32_t color;
        size_t alphaCombines;
    };
    // The operation sits in the third byte: 06 and 07 for the dot products, 0x86 and 0x87 for the
    // two interpolations. Those pairs share their low bits (0x86 & 7 = 6), so a check that looked
    // at the low bits alone would wrongly drop the alpha combiner of the interpolations.
    const Case cases[] = {
        {"DOT3 RGBA", 0x01010703, 0},
        {"DOT3 RGB", 0x01010603, 0},
        {"interpolate by constant alpha (0x86)", 0x01018600, 1},
        {"interpolate by primary alpha (0x87)", 0x01018700, 1},
        {"modulate", 0x01010103, 1},
    };
    uint32_t alpha = 0x01050004;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own alpha word, from 0x01050005 up to 0x01050009. No case repeats the
        // alpha of the one before, so a missing call cannot be put down to an unchanged value.
        Zelvik::TextureStage stage = Stage(c.color, ++alpha);
        TextureCombiners* combiners = CreateCombiners(1, &stage);
        ASSERT_NE(nullptr, combiners);
        // Installed after the record is made, so the counts hold only what applying it sends.
        GLESRecorder calls(&GLES());
        calls.Install();
        Zelvik::SetStageCombiners(*device, combiners, &stage, props.get());
        EXPECT_EQ(1u, CountTexEnv(calls, gl::COMBINE_RGB));
        EXPECT_EQ(c.alphaCombines, CountTexEnv(calls, gl::COMBINE_ALPHA)) << calls.Trace();
        device->DestroyCombiners(combiners);
    }
}

TEST_F(TextureStages, StagesThatCannotRunGetNoCombinerRecord)
{
    std::vector<Zelvik::TextureStage> stages(3, Stage(0x01010000, 0x01050004));
    TextureCombiners* three = CreateCombiners(3, stages.data());
    EXPECT_NE(nullptr, three) << "three stages fit Mesa's 8 units";
    device->DestroyCombiners(three);

    // Multiply-add forms, in either word.
    for (uint32_t word : {0x0101A200u, 0x0101C200u, 0x0101E200u})
    {
        // The word under test goes into one half while the other half keeps the value accepted
        // above, so a refusal can only come from that word.
        Zelvik::TextureStage inColour = Stage(word, 0x01050004);
        Zelvik::TextureStage inAlpha = Stage(0x01010000, word);
        EXPECT_EQ(nullptr, CreateCombiners(1, &inColour)) << std::hex << word;
        EXPECT_EQ(nullptr, CreateCombiners(1, &inAlpha)) << std::hex << word;
    }

    // A cube map where the device has none.
    Zelvik::ParserTexture cubeDefault;
    // Only the dimension differs from a usable stage. It is found through the sheet's entry for
    // _MainTex, which means creation depends on the properties as well as on the two words.
    cubeDefault.dimension = kTexDimCUBE;
    props->SetTexEnv(mainTex.index, Zelvik::TexEnv(cubeDefault));
    Zelvik::TextureStage cube = Stage(0x01010000, 0x01050004);
    EXPECT_EQ(nullptr, CreateCombiners(1, &cube));
}

TEST_F(TextureStages, ThePhoneProfileRefusesThreeStages)
{
    // The fixture's device pointer refers to the released device from here until it is assigned
    // again below. The extensions are forgotten too, so that the phone profile is not judged by
    // those of the first device.
    ReleaseGfxDevice();
    ForgetGLExtensions();
    device = &CreateDevice(GfxDeviceProfile::Phone());
    ASSERT_EQ(2, GetGraphicsCaps().maxTexUnits);
    // The same stages are used at both counts: three exceed the two units, two just fit.
    std::vector<Zelvik::TextureStage> stages(3, Stage(0x01010000, 0x01050004));
    EXPECT_EQ(nullptr, CreateCombiners(3, stages.data()));
    TextureCombiners* two = CreateCombiners(2, stages.data());
    EXPECT_NE(nullptr, two);
    device->DestroyCombiners(two);
}

TEST_F(TextureStages, InsideTheRenderLoopTheUnitsOfTheLastPairNeedNoNewSetups)
{
    props->SetTexture(mainTex.index, MakeSolidTexture(4, 4, ColorRGBA32(255, 255, 255, 255)));
    Zelvik::TextureStage stage = Stage(0x01010000, 0x01050004);
    TextureCombiners* combiners = CreateCombiners(1, &stage);
    ASSERT_NE(nullptr, combiners);
    // An empty sheet is enough, because the answer turns on which sheet was applied last and not
    // on what it holds.
    Zelvik::ShaderProperties other;
    Zelvik::SetStageCombiners(*device, combiners, &stage, props.get());
    EXPECT_TRUE(device->NeedsTextureUnitSetups(combiners, props.get())) << "outside the render loop";
    SetInsideRenderLoop(true);
    // The pair applied before the loop began is still remembered; being outside the loop only kept
    // it from being relied on.
    EXPECT_FALSE(device->NeedsTextureUnitSetups(combiners, props.get()));
    EXPECT_TRUE(device->NeedsTextureUnitSetups(combiners, &other));
    // Invalidating forgets the remembered pair, so the same combiners and sheet need setting up
    // until they are applied again.
    device->InvalidateTexEnvCache();
    EXPECT_TRUE(device->NeedsTextureUnitSetups(combiners, props.get()));
    Zelvik::SetStageCombiners(*device, combiners, &stage, props.get());
    EXPECT_FALSE(device->NeedsTextureUnitSetups(combiners, props.get()));
    SetInsideRenderLoop(false);
    // Outside the loop a real pair would need setups, so this false comes from the null combiners
    // alone.
    EXPECT_FALSE(device->NeedsTextureUnitSetups(nullptr, props.get())) << "no combiners, nothing to set";
    device->DestroyCombiners(combiners);
}

TEST_F(TextureStages, UnitCacheSkipsRebindsUntilTheTextureIsDeleted)
{
    const TextureID texture = MakeSolidTexture(4, 4, ColorRGBA32(255, 255, 255, 255))->GetTextureID();
    device->SetTexture(1, texture, kTexDim2D);
    GfxDeviceStats& stats = device->GetFrameStats();
    // Reset after the bind on unit 1, so that the counters cover only the calls below.
    device->ResetFrameStats();
    GLESRecorder calls(&GLES());
    calls.Install();
    device->SetTexture(0, texture, kTexDim2D);
    device->SetTexture(1, texture, kTexDim2D);
    // Only unit 1 was bound explicitly, yet unit 0 is skipped as well: the cache already holds the
    // new texture for it by this point.
    EXPECT_EQ(0u, calls.Count("glBindTexture"));
    EXPECT_EQ(2, stats.changesSkipped[kGfxChangeTexture]);

    // GL returns the units to texture 0 when a bound texture is deleted. The cache must therefore
    // forget the name on every unit, or the binds below would be skipped and the units left empty.
    device->DeleteTexture(texture);
    calls.Clear();
    device->SetTexture(0, texture, kTexDim2D);
    device->SetTexture(1, texture, kTexDim2D);
    EXPECT_EQ(2u, calls.Count("glBindTexture")) << calls.Trace();
    EXPECT_EQ(2u, calls.Count("glEnable"));
    // The counters were not reset in between, so 2 also shows that the skipped pair was not
    // counted as issued.
    EXPECT_EQ(2, stats.changesIssued[kGfxChangeTexture]);

    // Without the LOD-bias extension the bias is remembered, not sent.
    GetGraphicsCaps().hasMipLevelBias = false;
    calls.Clear();
    device->SetTextureBias(0, -0.5f);
    EXPECT_EQ(0u, calls.Count("glTexEnvf"));
    EXPECT_EQ(-0.5f, device->GetGLESState().textures[0].bias);
}

TEST_F(TextureStages, SphereMapCoordinatesAreHalfTheEyeNormalPlusAHalf)
{
    Matrix4x4f world;
    // The translation must not show in the result, since normals are directions. The uniform scale
    // of 2 must not either; the expected value below cancels it with 0.5.
    world.MakeTRS(Vector3f(3, -2, 5), Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f), Vector3f(2, 2, 2));
    device->SetWorldMatrix(world);
    device->SetTexture(0, 0, kTexDim2D);
    device->SetTextureTransform(0, kTexDim2D, kTexGenSphereMap, true, nullptr);
    EXPECT_TRUE(device->IsUnitTexGenFromNormal(0));
    EXPECT_TRUE(device->HasNormalTexGen());
    device->BeforeDrawCall();

    Matrix4x4f textureMatrix;
    // GL answers with the matrix of the active unit, here unit 0. It is read after BeforeDrawCall,
    // once the draw state has been sent.
    GLES().GetFloatv(gl::TEXTURE_MATRIX, textureMatrix.m_Data);
    const Vector3f normal(0.6f, 0.0f, 0.8f);
    // Multiplying as a point lets the matrix's translation supply the added half.
    const Vector3f coordinates = textureMatrix.MultiplyPoint3(normal);
    // Eye-space normal: the rotation alone (45 degrees about y).
    const Vector3f eyeNormal = world.MultiplyVector3(normal) * 0.5f;
    // The rotated x is 0.7071 * (0.6 + 0.8), about 0.99, which gives a coordinate near 0.995. The
    // y stays 0 and gives 0.5.
    EXPECT_NEAR(0.5f + 0.5f * eyeNormal.x, coordinates.x, 1e-5f);
    EXPECT_NEAR(0.5f + 0.5f * eyeNormal.y, coordinates.y, 1e-5f);
    device->DisableTextureUnit(0);

    LogCapture log;
    device->SetTexture(0, 0, kTexDim2D);
    device->SetTextureTransform(0, kTexDim2D, kTexGenCubeReflect, true, nullptr);
    device->BeforeDrawCall();
    EXPECT_TRUE(log.Contains("TexGen cube modes are not supported by OpenGLES!"));
    device->DisableTextureUnit(0);
}

TEST_F(TextureStages, BuiltInParametersStartAsTheDeviceSetsThem)
{
    BuiltinShaderParams& params = device->GetBuiltinParamValues();
    // Entry 4 is light 0's position by the name table below, and the loop covers entries 4 to 7.
    for (int light = 0; light < 4; ++light)
        EXPECT_EQ(1.0f, params.vectors[4 + light].x) << light;
    EXPECT_EQ(0.0f, params.vectors[0].x);
    // Values are reached by index and bound by name, so the order of the name tables is part of
    // the contract; these spot checks catch an inserted or moved entry.
    EXPECT_STREQ("glstate_light0_position", GetBuiltinVectorName(4));
    EXPECT_STREQ("white", GetBuiltinTexEnvName(0));
    EXPECT_STREQ("_LightMatrix0", GetBuiltinMatrixName(11));
    EXPECT_STREQ("nivex_World2Shadow1", GetBuiltinMatrixName(13));
    BuiltinMatrixParamBinding* bindings = device->GetBuiltinMatrixBindings();
    EXPECT_EQ(-1, bindings[0].location);
    // A known name fills its own entry, here 14, and returns true. Texture 8 has no entry and is
    // refused.
    EXPECT_TRUE(SetBuiltinMatrixParamBinding(bindings, "glstate_matrix_texture7", 9, 1, 2));
    EXPECT_EQ(9, bindings[14].location);
    EXPECT_FALSE(SetBuiltinMatrixParamBinding(bindings, "glstate_matrix_texture8", 9, 1, 2));
}

TEST_F(TextureStages, ImmediateDrawingBatchesAndClamps)
{
    GLESRecorder calls(&GLES());
    calls.Install();
    device->ImmediateEnd();
    EXPECT_TRUE(calls.Calls().empty()) << "no vertices, no GL";

    device->ImmediateBegin(kPrimitiveQuads);
    // A batch holds 252 vertices, a multiple of 4, so no quad is split. 252 / 4 * 6 = 378 indices,
    // and the remaining 48 vertices give 12 * 6 = 72.
    for (int i = 0; i < 300; ++i)
        device->ImmediateVertex(float(i % 2), float(i % 3), 0.0f);
    device->ImmediateEnd();
    const std::vector<GLESRecordedCall> draws = calls.CallsNamed("glDrawElements");
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(378.0, draws[0].args[1]) << "252 vertices: 63 quads";
    EXPECT_EQ(72.0, draws[1].args[1]) << "48 vertices";
    EXPECT_EQ(300, device->GetFrameStats().draw.vertices);

    calls.Clear();
    device->ImmediateBegin(kPrimitiveTriangleStripDeprecated);
    for (int i = 0; i < 260; ++i)
        device->ImmediateVertex(float(i), 0.0f, 0.0f);
    device->ImmediateEnd();
    const std::vector<GLESRecordedCall> strips = calls.CallsNamed("glDrawArrays");
    ASSERT_EQ(2u, strips.size());
    // glDrawArrays has its count in argument 2, unlike glDrawElements. 252 + 8 = 260, so no vertex
    // is sent twice.
    EXPECT_EQ(252.0, strips[0].args[2]);
    EXPECT_EQ(8.0, strips[1].args[2]);

    // Components are clamped to 0..1 and then truncated: 0.5 * 255 = 127.5 becomes 127.
    device->ImmediateColor(1.5f, -0.2f, 0.5f, 1.0f);
    const uint8_t* color = device->GetGLESState().immediateVertex.color;
    EXPECT_EQ(255, color[0]);
    EXPECT_EQ(0, color[1]);
    EXPECT_EQ(127, color[2]);
    EXPECT_EQ(255, color[3]);

    LogCapture log;
    // Units run from 0 to 7, so 8 is the first to be refused with a log message and 7 the last to
    // be stored.
    device->ImmediateTexCoord(8, 1.0f, 1.0f);
    EXPECT_TRUE(log.Contains("Invalid unit for texcoord"));
    device->ImmediateTexCoord(7, 0.25f, 0.75f);
    EXPECT_EQ(0.75f, device->GetGLESState().immediateVertex.texCoords[7][1]);
}

TEST(TextureVectors, ReplaceUpdatesEveryEntryInUseOfTheName)
{
    const float vector[4] = {1, 2, 3, 4};
    TextureVectorList empty;
    empty.Replace(5, vector);
    EXPECT_EQ(0.0f, empty.entries[0].vector[0]) << "the list the device makes is empty";

    TextureVectorList list;
    list.count = 3;
    list.entries[0].nameID = 5;
    list.entries[1].nameID = 6;
    list.entries[2].nameID = 5;
    list.entries[3].nameID = 5; // past the count
    // A marker beside the vector, to show that replacing writes the vector and nothing else in the
    // entry.
    list.entries[0].reserved[0] = 77;
    list.Replace(-1, vector);
    EXPECT_EQ(0.0f, list.entries[0].vector[0]);
    list.Replace(5, vector);
    EXPECT_EQ(4.0f, list.entries[0].vector[3]);
    EXPECT_EQ(77, list.entries[0].reserved[0]);
    EXPECT_EQ(0.0f, list.entries[1].vector[0]);
    // The search goes on after the first match, so the second entry named 5 is updated too.
    EXPECT_EQ(3.0f, list.entries[2].vector[2]);
    EXPECT_EQ(0.0f, list.entries[3].vector[0]);
}

TEST_F(TextureStages, ApplyingAStageRefreshesItsScaleAndOffsetVector)
{
    TextureVectorList& vectors = device->GetTextureVectors();
    EXPECT_EQ(0, vectors.count);
    // The entry is registered by hand, under the same name index that the stage uses for its
    // texture.
    vectors.count = 1;
    vectors.entries[0].nameID = mainTex.index;
    props->SetTexture(mainTex.index, MakeSolidTexture(4, 4, ColorRGBA32(255, 255, 255, 255)));
    props->SetTextureScale(mainTex.index, 2, 3);
    props->SetTextureOffset(mainTex.index, 0.5f, 0.25f);
    Zelvik::TextureStage stage = Stage(0x01010000, 0x01050004);
    TextureCombiners* combiners = CreateCombiners(1, &stage);
    ASSERT_NE(nullptr, combiners);
    Zelvik::SetStageCombiners(*device, combiners, &stage, props.get());
    // The layout is scale x, scale y, offset x, offset y.
    EXPECT_EQ(2.0f, vectors.entries[0].vector[0]);
    EXPECT_EQ(3.0f, vectors.entries[0].vector[1]);
    EXPECT_EQ(0.5f, vectors.entries[0].vector[2]);
    EXPECT_EQ(0.25f, vectors.entries[0].vector[3]);
    device->DestroyCombiners(combiners);
    // The list belongs to the device and is held here by reference, so the entry is taken out
    // again.
    vectors.count = 0;
}
