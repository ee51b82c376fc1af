/*
 * Builds small shaders from text, applies their first pass to the test device and checks the
 * result as pixels, GL state or recorded GL calls. FirstPass builds the shader and hands out a
 * pass that lives in the fixture's built member, and props is the property sheet the pass reads
 * while it is applied. Drawing tests clear the screen, apply the pass, draw quads and read the
 * centre pixel, in that order. Fog mode, the built-in parameters and the render-loop flag are set
 * outside the pass, so a test that needs them sets them before it applies.
 */
#include <gtest/gtest.h>

#include "External/zelvik/Library/Pass.h"
#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Support/BuildShader.h"
#include "Support/LogCapture.h"
#include "Support/ShaderDevice.h"

using namespace Zelvik;

namespace
{
class Passes : public ShaderDeviceTest
{
protected:
    // The first pass of the first subshader of a built shader.
    Pass* FirstPass(const std::string& text)
    {
        // This replaces the shader of an earlier call, so a pass pointer from that call must not
        // be used any more. Callers have to check the result for null, because EXPECT_TRUE reports
        // a failed build without stopping the test.
        built = BuildShader(text);
        EXPECT_TRUE(built.shader != nullptr) << built.Messages();
        if (built.shader == nullptr || built.shader->GetSubShaders().empty())
            return nullptr;
        return built.shader->GetSubShaders()[0]->GetPass(0);
    }
    void TearDown() override
    {
        // Drop the shader before the base fixture takes down what the shader was built on.
        built.shader.reset();
        ShaderDeviceTest::TearDown();
    }
    void ClearScreen() { device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0); }

    BuiltShader built;
    ShaderProperties props;
};

const char* const kConstantGreen = "Shader \"A\" { SubShader { Pass { SetTexture [_MainTex] { constantColor (0,1,0,1) "
                                   "combine constant } } } }";
} // namespace

TEST_F(Passes, AConstantStageDrawsItsColour)
{
    Pass* pass = FirstPass(kConstantGreen);
    ASSERT_NE(nullptr, pass);
    ClearScreen();
    // The addresses are compared: applying a pass returns its own channel assignment, not a copy.
    EXPECT_EQ(&pass->GetChannels(), pass->ApplyPass(&props));
    // The quad is drawn in red, so a green pixel proves that the stage's constant replaced the
    // incoming colour.
    DrawQuad(ColorRGBAf(1, 0, 0, 1));
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 255, 0, 255), ReadAt(0.5f, 0.5f), 1));
}

TEST_F(Passes, AdditiveBlendingAddsTwoQuads)
{
    Pass* pass = FirstPass("Shader \"A\" { SubShader { Pass { Blend One One SetTexture [_MainTex] { "
                           "constantColor (0.25,0.5,0,1) combine constant } } } }");
    ASSERT_NE(nullptr, pass);
    ClearScreen();
    pass->ApplyPass(&props);
    DrawQuad();
    DrawQuad();
    // Over black, two quads add up to red 0.25 + 0.25 = 0.5, about 128, and green 0.5 + 0.5 = 1,
    // which is 255. The tolerance of 2 covers rounding in each of the two blends.
    EXPECT_TRUE(ColorNear(ColorRGBA32(128, 255, 0, 255), ReadAt(0.5f, 0.5f), 2));
}

TEST_F(Passes, TexturedStageShowsTheSheetsTexture)
{
    // The sheet is keyed by property ID, so the name goes through FastPropertyName first. The
    // stage finds the texture under the same name when the pass is applied.
    props.SetTexture(FastPropertyName("_MainTex").index, MakeSolidTexture(4, 4, ColorRGBA32(0, 0, 255, 255)));
    Pass* pass = FirstPass("Shader \"A\" { SubShader { Pass { SetTexture [_MainTex] { combine texture } } } }");
    ASSERT_NE(nullptr, pass);
    ClearScreen();
    pass->ApplyPass(&props);
    DrawQuad();
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 255, 255), ReadAt(0.5f, 0.5f), 1));
}

TEST_F(Passes, SeparateAlphaBlendIsNotSupportedHere)
{
    BuiltShader separate = BuildShader("Shader \"A\" { SubShader { Pass { Blend SrcAlpha OneMinusSrcAlpha, One One } } }");
    EXPECT_EQ(nullptr, separate.shader);
    EXPECT_EQ("-1:W:No subshaders can run on this graphics card\n", separate.Messages());
    // The same colour factors without the alpha pair do build, which pins the rejection above on
    // the separate alpha part.
    EXPECT_NE(nullptr, FirstPass("Shader \"A\" { SubShader { Pass { Blend SrcAlpha OneMinusSrcAlpha } } }"));
}

TEST_F(Passes, LightModesFromTagsAndLighting)
{
    struct Case
    {
        const char* pass;
        int mode;
        // The expected packed word, with a per-mode bit in the upper half and the required options
        // in the lower half. ShadowCaster with SoftVegetation gives (8 << 16) | 1 = 524289.
        int word;
        const char* error;
    };
    // Tag values match without regard to case, as "vertexlm" shows. An unknown value falls back to
    // kLightModeAlways with an error, and a pass without the tag becomes a vertex pass if its
    // lighting is on.
    const Case cases[] = {
        {"Tags { \"LightMode\" = \"vertexlm\" }", kLightModeVertexLM, 2 << 16, nullptr},
        {"Tags { \"LightMode\" = \"Forward\" }", kLightModeAlways, 0, "Invalid lightMode: Forward"},
        {"Lighting On", kLightModeVertex, 1 << 16, nullptr},
        {"", kLightModeAlways, 0, nullptr},
        {"Tags { \"LightMode\" = \"ShadowCaster\" \"RequireOptions\" = \"SoftVegetation\" }",
         kLightModeShadowCaster, (8 << 16) | 1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pass);
        Pass* pass = FirstPass(std::string("Shader \"A\" { SubShader { Pass { ") + c.pass + " } } }");
        ASSERT_NE(nullptr, pass);
        // The capture starts after the build, so the "Invalid lightMode" error has to come from
        // the two queries below.
        LogCapture log;
        EXPECT_EQ(c.mode, pass->GetLightMode());
        EXPECT_EQ(c.word, pass->GetLightModeWord());
        if (c.error != nullptr)
            EXPECT_TRUE(log.Contains(c.error));
        else
            EXPECT_TRUE(log.Entries().empty());
    }
}

TEST_F(Passes, AGrabPassWithoutACameraDoesNothing)
{
    Pass* pass = FirstPass("Shader \"A\" { SubShader { GrabPass { } Pass { } } }");
    ASSERT_NE(nullptr, pass);
    ASSERT_EQ(int(Pass::kGrab), pass->GetKind());
    // The recorder is installed after the build, so it sees just the calls made by ApplyPass.
    GLESRecorder calls(&GLES());
    calls.Install();
    // A null result means there are no channels to draw with.
    EXPECT_EQ(nullptr, pass->ApplyPass(&props));
    EXPECT_TRUE(calls.Calls().empty());
}

TEST_F(Passes, DefaultFogReadsTheBuiltInFogValues)
{
    Pass* pass = FirstPass("Shader \"A\" { SubShader { Pass { } } }");
    ASSERT_NE(nullptr, pass);
    BuiltinShaderParams& params = device->GetBuiltinParamValues();
    int index = -1;
    // The lookup writes the slot into index. The assertion stops the test before a failed lookup
    // could use -1 as an array index.
    ASSERT_TRUE(GetBuiltinVectorParamIndex("nivex_FogStart", index));
    // All four components hold the same number, so the check does not depend on which of them the
    // fog code reads.
    params.vectors[index] = Vector4f(3, 3, 3, 3);
    ASSERT_TRUE(GetBuiltinVectorParamIndex("nivex_FogEnd", index));
    params.vectors[index] = Vector4f(40, 40, 40, 40);
    ASSERT_TRUE(GetBuiltinVectorParamIndex("nivex_FogDensity", index));
    params.vectors[index] = Vector4f(0.125f, 0.125f, 0.125f, 0.125f);
    // The pass names no fog mode, so it follows the current one. Applying it again after the mode
    // changes must also turn fog off.
    SetCurrentFogMode(kFogExp);
    pass->ApplyPass(&props);
    float value = 0;
    GLES().GetFloatv(gl::FOG_START, &value);
    EXPECT_EQ(3.0f, value);
    GLES().GetFloatv(gl::FOG_END, &value);
    EXPECT_EQ(40.0f, value);
    GLES().GetFloatv(gl::FOG_DENSITY, &value);
    EXPECT_EQ(0.125f, value);
    EXPECT_TRUE(GLES().IsEnabled(gl::FOG));

    SetCurrentFogMode(kFogDisabled);
    pass->ApplyPass(&props);
    EXPECT_FALSE(GLES().IsEnabled(gl::FOG));
}

TEST_F(Passes, StagesOfTheWrongTagKindDrawWithTheDefaultEnvironment)
{
    // Built-in vector 18 and 42 named where a texture and a matrix belong.
    Pass* pass = FirstPass("Shader \"A\" { SubShader { Pass { SetTexture [_LightColor0] { Matrix [_Time] combine "
                           "texture } } } }");
    ASSERT_NE(nullptr, pass);
    // The wrong kind of ID is treated like a name that was not found: the shared default
    // environment is returned, and its info reports dimension -1.
    EXPECT_EQ(&GetDefaultTexEnv(kTexDimAny), pass->GetStageTexEnv(0, &props));
    EXPECT_EQ(-1, pass->GetStageTexEnvInfo(0, &props).dimension);
    ClearScreen();
    pass->ApplyPass(&props);
    DrawQuad();
    Matrix4x4f textureMatrix;
    // The query writes all sixteen floats of the matrix, so the target has to be a full Matrix4x4f
    // even though one element is compared.
    GLES().GetFloatv(gl::TEXTURE_MATRIX, textureMatrix.m_Data);
    EXPECT_EQ(Matrix4x4f::identity[0], textureMatrix[0]);
    // The default environment is shared beyond this pass, so its transform is put back for whoever
    // uses it next.
    GetDefaultTexEnv(kTexDimAny).ResetTransform();
}

TEST_F(Passes, ReappliedPassIssuesNoGL)
{
    Pass* pass = FirstPass(kConstantGreen);
    ASSERT_NE(nullptr, pass);
    // The first application sends the state to GL, which leaves the recorded second one with
    // nothing to change.
    pass->ApplyPass(&props);
    GLESRecorder calls(&GLES());
    calls.Install();
    SetInsideRenderLoop(true);
    pass->ApplyPass(&props);
    // The flag is global and is cleared before the check, so a failing check cannot leave it set.
    SetInsideRenderLoop(false);
    EXPECT_TRUE(calls.Calls().empty()) << calls.Trace();
}
