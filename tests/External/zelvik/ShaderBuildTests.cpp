/*
 * Builds whole runtime shaders from text and checks what survives: subshaders, passes, queues,
 * tags, render paths, channels and messages. Shaders registered by name through the fixture become
 * the targets of UsePass and Fallback in later builds, so they must exist before the text that
 * refers to them is built. A subshader that cannot run is dropped, and the next subshader or the
 * fallback takes its place, so many tests recognise the outcome by pass counts. Messages arrive in
 * the build's own list, on standard output or in the log, depending on the step that reports them.
 */
#include <gtest/gtest.h>

#include <string>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/Pass.h"
#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "External/zelvik/Library/ShaderTags.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Support/BuildShader.h"
#include "Support/LogCapture.h"
#include "Support/ShaderAssets.h"

using namespace Zelvik;

namespace
{
class ShaderBuilding : public ShaderAssetTest
{
protected:
    // A shader asset of text, mapped by name for later builds.
    IntShader* Register(const std::string& name, const std::string& text)
    {
        // The name passed here is what later texts refer to; it can differ from the name inside
        // the shader text, as the long-name test shows.
        Shader* shader = MakeShader(text, name);
        EXPECT_TRUE(shader->IsSupported()) << text;
        // Kept in the order of registration, so shaders[0] is the first one a test registers.
        shaders.push_back(shader);
        return shader->GetIntShader();
    }

    // The console output of one build.
    std::string ConsoleOf(const std::string& text, BuiltShader& built)
    {
        // Fallback and dependency lookups report to standard output and not to the build's message
        // list, so they are caught here. The built shader goes back through the out parameter.
        testing::internal::CaptureStdout();
        built = BuildShader(text);
        return testing::internal::GetCapturedStdout();
    }

    std::vector<Shader*> shaders;
};

// A subshader whose single pass needs a GPU program. It serves as the one that gets rejected, so
// that the fallback rules come into play.
const char* const kProgramOnly =
    "SubShader { Pass { Program \"vp\" { SubProgram { \"!!GLES\" } } } }";
} // namespace

TEST_F(ShaderBuilding, ErrorsOfTheParseBuildNothing)
{
    // The error stops the build even though the rest of the text holds a usable pass.
    BuiltShader built = BuildShader("Shader \"A\" {\n#error broken here\n SubShader { Pass { } } }");
    EXPECT_EQ(nullptr, built.shader);
    EXPECT_NE(std::string::npos, built.Messages().find(":E:broken here")) << built.Messages();
}

TEST_F(ShaderBuilding, UsePassReferences)
{
    // The two passes that differ from "other" have names equal but for case, so "Name/BASE" brings
    // in both of them.
    Register("Name", "Shader \"Name\" { SubShader { Pass { Name \"Base\" } Pass { Name \"other\" } Pass { Name "
                     "\"base\" } } }");
    struct Case
    {
        const char* reference;
        int passes; // -1: the subshader is dropped
        const char* messages;
    };
    // Pass names match in upper case and the reference is not converted, so "Name/base" finds
    // nothing although a pass was written that way. An unknown shader or pass drops the subshader
    // without a message; a reference that cannot be split adds an error.
    const Case cases[] = {
        {"Name/BASE", 2, ""},
        {"Name/base", -1, ""},
        {"Missing/BASE", -1, ""},
        {"NoSlash", -1, "-1:E:UsePass: unable to separate shader/passname part in 'NoSlash'\n"},
        {"/BASE", -1, "-1:E:UsePass: unable to separate shader/passname part in '/BASE'\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reference);
        // The spare subshader has three passes, a count no reference here produces. Three passes
        // in first place therefore mean that the UsePass subshader was dropped.
        BuiltShader built = BuildShader(std::string("Shader \"B\" { SubShader { UsePass \"") + c.reference +
                                        "\" } SubShader { Pass { } Pass { } Pass { } } }");
        ASSERT_NE(nullptr, built.shader);
        const SubShader& first = *built.shader->GetSubShaders()[0];
        EXPECT_EQ(c.passes == -1 ? 3 : c.passes, first.GetPassCount());
        EXPECT_EQ(c.passes == -1 ? 1u : 2u, built.shader->GetSubShaders().size());
        EXPECT_EQ(c.messages, built.Messages());
    }
    // Shared, not copied.
    BuiltShader user = BuildShader("Shader \"B\" { SubShader { UsePass \"Name/BASE\" } }");
    ASSERT_NE(nullptr, user.shader);
    EXPECT_EQ(shaders[0]->GetIntShader()->GetSubShaders()[0]->GetPass(0), user.shader->GetSubShaders()[0]->GetPass(0));
    // One reference belongs to the registered shader and one to user. The shaders built in the
    // loop are gone by now and have given theirs back.
    EXPECT_EQ(2, shaders[0]->GetIntShader()->GetSubShaders()[0]->GetPass(0)->GetRefCount());
}

TEST_F(ShaderBuilding, UsePassShaderNamesAreUsedWhole)
{
    const std::string longName(300, 'n');
    Register(longName, "Shader \"L\" { SubShader { Pass { Name \"P\" } } }");
    // This name is the first 255 characters of the long one, and its shader has no pass P. A
    // lookup that cut the name short would land here and fail.
    Register(longName.substr(0, 255), "Shader \"S\" { SubShader { Pass { Name \"Q\" } } }");
    BuiltShader built = BuildShader("Shader \"B\" { SubShader { UsePass \"" + longName + "/P\" } }");
    ASSERT_NE(nullptr, built.shader) << built.Messages();
    EXPECT_EQ(shaders[0]->GetIntShader()->GetSubShaders()[0]->GetPass(0), built.shader->GetSubShaders()[0]->GetPass(0));
}

TEST_F(ShaderBuilding, FallbacksAndTheirMessages)
{
    BuiltShader self;
    ConsoleOf("Shader \"A\" { SubShader { Pass { } } Fallback \"A\" }", self);
    ASSERT_NE(nullptr, self.shader);
    EXPECT_EQ("0:W:can't fallback to the same shader name 'A'\n", self.Messages());
    // The self-reference is removed with a warning, while the shader itself still builds.
    EXPECT_EQ("", self.shader->GetFallbackName());

    BuiltShader missing;
    EXPECT_EQ("Shader 'A': fallback shader 'B' not found\n",
              ConsoleOf("Shader \"A\" { SubShader { Pass { } } Fallback \"B\" }", missing));
    BuiltShader dependency;
    EXPECT_EQ("Shader 'A': dependency 'Extra' shader 'C' not found\n",
              ConsoleOf("Shader \"A\" { SubShader { Pass { } } Dependency \"Extra\" = \"C\" }", dependency));

    // A subshader with a program cannot run here.
    BuiltShader alone = BuildShader(std::string("Shader \"P\" { ") + kProgramOnly + " }");
    EXPECT_EQ(nullptr, alone.shader);
    EXPECT_EQ("-1:W:No subshaders can run on this graphics card\n", alone.Messages());
    BuiltShader off = BuildShader(std::string("Shader \"P\" { ") + kProgramOnly + " Fallback Off }");
    EXPECT_EQ(nullptr, off.shader);
    // "Fallback Off" silences the warning that the same shader gives without it, but there is
    // still no shader.
    EXPECT_EQ("", off.Messages());

    IntShader* fallback = Register("Simple", "Shader \"Simple\" { SubShader { Tags { \"Queue\" = \"Overlay\" } Pass "
                                             "{ } Pass { } } }");
    BuiltShader filled = BuildShader(std::string("Shader \"P\" { ") + kProgramOnly + " Fallback \"Simple\" }");
    ASSERT_NE(nullptr, filled.shader) << filled.Messages();
    // The rejected subshader is gone, and the fallback's subshader is the one that remains.
    ASSERT_EQ(1u, filled.shader->GetSubShaders().size());
    EXPECT_EQ(2, filled.shader->GetSubShaders()[0]->GetPassCount());
    // Fallback passes are shared by pointer, as with UsePass.
    EXPECT_EQ(fallback->GetSubShaders()[0]->GetPass(1), filled.shader->GetSubShaders()[0]->GetPass(1));
    // The queue comes from the fallback's "Overlay" tag, since the shader's own text sets none.
    EXPECT_EQ(4000, filled.shader->GetQueue());
}

TEST_F(ShaderBuilding, PassStateFromTheDescription)
{
    BuiltShader built = BuildShader("Shader \"A\" { Properties { _R (\"r\", Range(0, 1)) = 0.5 _C (\"c\", Color) "
                                    "= (1, 0, 0, 1) _T (\"t\", 2D) = \"white\" { TexGen EyeLinear } } SubShader { "
                                    "Pass { Offset -1, -1.7 } } }");
    ASSERT_NE(nullptr, built.shader) << built.Messages();
    const FixedFunctionState& state = built.shader->GetSubShaders()[0]->GetPass(0)->GetState();
    EXPECT_EQ(-1.0f, state.rasterDesc.slopeScaledDepthBias);
    // The units are stored as an integer, and -1.7 is cut towards zero to -1.
    EXPECT_EQ(-1, state.rasterDesc.depthBias);
    // -1 stands for a pass that names no fog mode.
    EXPECT_EQ(-1, state.fogMode);
    const ShaderProperties& defaults = built.shader->GetDefaultProperties();
    EXPECT_EQ(0.5f, defaults.GetFloat(FastPropertyName("_R").index));
    EXPECT_EQ(Vector4f(1, 0, 0, 1), defaults.GetVector(FastPropertyName("_C").index));
    const TexEnv* texture = defaults.FindTexEnv(FastPropertyName("_T").index);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(kTexGenEyeLinear, texture->GetTexGenMode());
    EXPECT_EQ(kTexDim2D, texture->GetDeclaredDimension());
    // The caller owns the new sheet, which starts out with the shader's default values.
    std::unique_ptr<ShaderProperties> material(built.shader->CreateProperties());
    EXPECT_EQ(0.5f, material->GetFloat(FastPropertyName("_R").index));
}

TEST_F(ShaderBuilding, RenderQueuesFromTheQueueTag)
{
    struct Case
    {
        const char* value;
        int queue;
        bool error;
    };
    // Queue names match without regard to case, and a signed or space-separated number is added:
    // "geometry-10" is 2000 - 10 = 1990. Text after the number is ignored, so "Overlay+1x" gives
    // 4001, but a sign without a number or letters stuck to the name give an error and the default
    // of 2000.
    const Case cases[] = {
        {"Transparent", 3000, false}, {"Transparent+1", 3001, false}, {"geometry-10", 1990, false},
        {"Geometry 5", 2005, false},  {"Overlay+1x", 4001, false},    {"Background", 1000, false},
        {"AlphaTest", 2450, false},   {"Transparent+", 2000, true},   {"Transparentx", 2000, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Unlike the light mode test's capture, this one has to start before the build for the
        // queue error to be caught whenever it is logged.
        LogCapture log;
        BuiltShader built = BuildShader(std::string("Shader \"A\" { SubShader { Tags { \"Queue\" = \"") + c.value +
                                        "\" } Pass { } } }");
        ASSERT_NE(nullptr, built.shader);
        EXPECT_EQ(c.queue, built.shader->GetQueue());
        // Compares in both directions, so a valid tag must also log no such error.
        EXPECT_EQ(c.error, log.Contains(std::string("Undefined Queue: '") + c.value + "'"));
    }
}

TEST_F(ShaderBuilding, TagsOfTheRuntimeShader)
{
    struct Case
    {
        const char* value;
        bool ignore;
    };
    // The tag counts as set for "true" in either case shown; another word such as "yes" leaves it
    // off.
    for (const Case& c : {Case{"True", true}, Case{"true", true}, Case{"yes", false}})
    {
        BuiltShader built = BuildShader(std::string("Shader \"A\" { SubShader { Tags { \"IgnoreProjector\" = \"") +
                                        c.value + "\" } Pass { } } }");
        ASSERT_NE(nullptr, built.shader);
        EXPECT_EQ(c.ignore, built.shader->GetIgnoreProjector()) << c.value;
    }
    BuiltShader two = BuildShader("Shader \"A\" { SubShader { Pass { } } SubShader { Tags { \"RenderType\" = "
                                  "\"Opaque\" } Pass { } } }");
    ASSERT_NE(nullptr, two.shader);
    const int key = GetShaderTagID("RenderType");
    // With true, the untagged first subshader decides and gives -1. With false, the search goes on
    // and finds the tag in the second.
    EXPECT_EQ(-1, two.shader->GetTag(key, true));
    EXPECT_EQ(GetShaderTagID("Opaque"), two.shader->GetTag(key, false));
}

TEST_F(ShaderBuilding, RenderPathsAndLevelsOfDetail)
{
    struct Case
    {
        const char* subShaders;
        // One entry per subshader in the text. The loop below stops at the real count, so the -1
        // in an unused place is never compared.
        int masks[2];
        // Indexed by render path; -1 means that no subshader is active for it.
        int active[4];
    };
    // A Vertex pass sets bit 1 and a ForwardBase pass bit 4, while an untagged pass sets both,
    // giving 5. ForwardAdd sets no bit of its own. Order matters: with Vertex first, path 2 stays
    // without a subshader although the second one has mask 4, but with the two swapped, path 0
    // takes index 1 and path 2 takes index 0.
    const Case cases[] = {
        {"SubShader { Pass { } }", {5, -1}, {0, -1, 0, -1}},
        {"SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } } Pass { Tags { \"LightMode\" = \"ForwardAdd\" } } }",
         {1, -1},
         {0, -1, -1, -1}},
        {"SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } } } SubShader { Pass { Tags { \"LightMode\" = "
         "\"ForwardBase\" } } }",
         {1, 4},
         {0, -1, -1, -1}},
        {"SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } } SubShader { Pass { Tags { \"LightMode\" = "
         "\"Vertex\" } } }",
         {4, 1},
         {1, -1, 0, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subShaders);
        BuiltShader built = BuildShader(std::string("Shader \"A\" { ") + c.subShaders + " }");
        ASSERT_NE(nullptr, built.shader);
        const std::vector<SubShader*>& subShaders = built.shader->GetSubShaders();
        for (size_t i = 0; i < subShaders.size(); ++i)
            EXPECT_EQ(c.masks[i], subShaders[i]->GetRenderPathMask()) << i;
        for (int path = 0; path < kRenderPathCount; ++path)
            EXPECT_EQ(c.active[path], built.shader->GetActiveSubShaderIndex(path)) << path;
    }
    BuiltShader detailed = BuildShader("Shader \"A\" { SubShader { LOD 300 Pass { } } }");
    ASSERT_NE(nullptr, detailed.shader);
    // The subshader's level of 300 lies above the limit of 200, so no path may use it. Setting -1
    // below lifts the limit, and the choice is made anew without another build.
    detailed.shader->SetMaximumLOD(200);
    for (int path = 0; path < kRenderPathCount; ++path)
        EXPECT_EQ(-1, detailed.shader->GetActiveSubShaderIndex(path));
    detailed.shader->SetMaximumLOD(-1);
    EXPECT_EQ(0, detailed.shader->GetActiveSubShaderIndex(kRenderPathVertexLit));
}

TEST_F(ShaderBuilding, AFailingShadowCasterStaysUncounted)
{
    BuiltShader built = BuildShader(std::string("Shader \"A\" { SubShader { Pass { } Pass { Tags { \"LightMode\" = "
                                                "\"ShadowCaster\" } Program \"vp\" { SubProgram { \"!!GLES\" } } } "
                                                "} }"));
    ASSERT_NE(nullptr, built.shader) << built.Messages();
    const SubShader& subShader = *built.shader->GetSubShaders()[0];
    // The shadow caster needs a program and cannot run, but that does not drop the subshader. The
    // pass stays in the total and is left out of the usable count.
    EXPECT_EQ(2, subShader.GetTotalPassCount());
    EXPECT_EQ(1, subShader.GetPassCount());
}

TEST_F(ShaderBuilding, CleanupEmptiesTheTagRegistry)
{
    // Puts a tag into the registry first, so that the 0 below can come only from a registry that
    // was emptied.
    GetShaderTagID("SomeTag");
    CleanupShaderLibrary();
    EXPECT_EQ(0, GetShaderTagID("AfterCleanup"));
    EXPECT_EQ(nullptr, GetGlobalProperties());
    // The library state is global, so it is set up again for the fixture's teardown and the tests
    // that follow.
    InitShaderLibrary();
    EXPECT_NE(nullptr, GetGlobalProperties());
}

// The channels a subshader draws with: derived from the fixed-function state
// and the stages' texgen modes, or the description's own bindings with the
// generic texture coordinates spread over the stages.
TEST_F(ShaderBuilding, ChannelAssignmentsOfPasses)
{
    // _S and _O generate their coordinates and _P does not, so just _P needs texture coordinates
    // from the mesh.
    const char* const kProperties = "Properties { _S (\"s\", 2D) = \"white\" { TexGen SphereMap } _O (\"o\", 2D) = "
                                    "\"white\" { TexGen ObjectLinear } _P (\"p\", 2D) = \"white\" { } } ";
    struct Case
    {
        const char* pass;
        int sources[kVertexCompCount > 13 ? 13 : kVertexCompCount]; // targets 0..12, -1 unbound
    };
    const int u = -1;
    // Targets from 5 on belong to the texture stages in order. In the third case _P is the third
    // stage, so target 7 gets source 3, while the generated stages leave 5 and 6 unbound and bring
    // in source 1 at target 3. In the last case _P comes first, so the bound "texcoord1", source
    // 4, goes to target 5; the generated stage and the one whose texture is not found get nothing.
    const Case cases[] = {
        {"Pass { }", {u, 0, u, u, u, u, u, u, u, u, u, u, u}},
        {"Pass { Lighting On ColorMaterial AmbientAndDiffuse }", {u, 0, 2, 1, u, u, u, u, u, u, u, u, u}},
        {"Pass { SetTexture [_S] { combine texture } SetTexture [_O] { combine texture } SetTexture [_P] { "
         "combine texture } }",
         {u, 0, u, 1, u, u, u, 3, u, u, u, u, u}},
        {"Pass { BindChannels { Bind \"vertex\", vertex Bind \"texcoord1\", texcoord } SetTexture [_P] { combine "
         "texture } SetTexture [_S] { combine texture } SetTexture [_Nowhere] { combine texture } }",
         {u, 0, u, u, u, 4, u, u, u, u, u, u, u}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pass);
        BuiltShader built = BuildShader(std::string("Shader \"A\" { ") + kProperties + "SubShader { " + c.pass + " } }");
        ASSERT_NE(nullptr, built.shader) << built.Messages();
        const ChannelAssigns& channels = built.shader->GetSubShaders()[0]->GetChannels();
        for (int target = 0; target < 13; ++target)
            EXPECT_EQ(c.sources[target], channels.GetSourceForTarget(target)) << "target " << target;
    }
}
