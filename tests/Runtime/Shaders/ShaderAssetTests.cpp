/*
 * Covers Shader objects built from text: where their name comes from, what they draw when the text
 * fails to build, how level-of-detail limits affect material queues, and which mapper entries and
 * references they leave. Pixel checks go through a material and DrawWith, which draws one quad and
 * reads its centre. Several tests depend on order, since a shader must be in the mapper before
 * another can name it as a fallback.
 */
#include <gtest/gtest.h>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Support/LogCapture.h"
#include "Support/ShaderAssets.h"

namespace
{
class ShaderAssets : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        // This override replaces the base version, so that one is called by hand, and first.
        ShaderAssetTest::SetUp();
        // Console lines are what a failed shader reports.
        SetConsoleGate(nullptr);
    }


    // Draws a quad with pass 0 of material and reads the centre.
    ColorRGBA32 DrawWith(Material& material)
    {
        ClearScreen();
        // EXPECT, because the ASSERT macros need a function that returns void.
        EXPECT_NE(nullptr, material.SetPass(0));
        DrawQuad();
        return ReadAt(0.5f, 0.5f);
    }
};

const char* const kRedShader =
    "Shader \"Test/Red\" { SubShader { Pass { SetTexture [_Dummy] { constantColor (1,0,0,1) combine constant } } } }";
} // namespace

TEST_F(ShaderAssets, TheNameIsTheOneInTheText)
{
    Shader* shader = MakeShader(kRedShader);
    // GetName goes on returning the name in the text; the one set here is not seen.
    shader->SetName("something else");
    EXPECT_STREQ("Test/Red", shader->GetName());
    EXPECT_EQ("Test/Red", shader->GetScriptName());
    EXPECT_TRUE(shader->IsSupported());
    Material* material = MakeMaterial(shader);
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), DrawWith(*material), 1));
}

TEST_F(ShaderAssets, TextThatDoesNotBuildDrawsWithTheErrorShader)
{
    // Capturing starts before MakeShader because the message is printed while the shader is built.
    testing::internal::CaptureStdout();
    // Cull has no value and a closing brace is missing.
    Shader* shader = MakeShader("Shader \"Broken\" { SubShader { Pass { Cull } } ");
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, console.find("Unsupported: Broken\n")) << console;
    EXPECT_FALSE(shader->IsSupported());
    // The broken shader can still be drawn with: it takes the shared error shader, which gives
    // magenta.
    EXPECT_EQ(Shader::GetErrorShader(), shader->GetIntShader());
    Material* material = MakeMaterial(shader);
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 255, 255), DrawWith(*material), 1));

    // Text that builds again makes it usable again.
    EXPECT_TRUE(shader->SetScriptAndReportSupport(kRedShader));
}

TEST_F(ShaderAssets, TheDefaultShader)
{
    LogCapture log;
    Shader* shader = Shader::GetDefault();
    EXPECT_EQ(shader, Shader::GetDefault());
    EXPECT_EQ(13, shader->GetHideFlags());
    // The default shader counts as unsupported even though no error is logged, so IsSupported
    // alone does not tell that building it went wrong.
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_FALSE(log.Contains("Default Shader has errors! Something is wrong."));

    Material* material = Track(Material::CreateFromShader(shader, 0));
    EXPECT_EQ(1, material->GetPassCount());
    EXPECT_EQ(2000, material->GetRenderQueue());
    EXPECT_TRUE(material->GetProperties().GetFloats().empty());
    EXPECT_TRUE(material->GetProperties().GetVectors().empty());
    EXPECT_TRUE(material->GetProperties().GetTextures().empty());
    // Without a shader a material draws with the default one.
    Material* bare = Track(Material::Create());
    EXPECT_EQ(shader, bare->GetShader());
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 255, 255), DrawWith(*bare), 1));
}

TEST_F(ShaderAssets, GlobalLevelOfDetailMakesFollowingQueuesExplicit)
{
    Shader* transparent = MakeShader("Shader \"T\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { } } }");
    Shader* opaque = MakeShader("Shader \"O\" { SubShader { Pass { } } }");
    Material* material = MakeMaterial(transparent);
    EXPECT_EQ(3000, material->GetRenderQueue());

    // The current value changes nothing: the queue still follows.
    Shader::SetGlobalMaximumLOD(Shader::GetGlobalMaximumLOD());
    material->SetShader(opaque);
    EXPECT_EQ(2000, material->GetRenderQueue());

    material->SetShader(transparent);
    // A real change pins the queue of an existing material at its current value: 3000 came from
    // transparent, so opaque no longer brings it to 2000.
    Shader::SetGlobalMaximumLOD(500);
    EXPECT_EQ(500, Shader::GetGlobalMaximumLOD());
    EXPECT_TRUE(material->HasExplicitRenderQueue());
    material->SetShader(opaque);
    EXPECT_EQ(3000, material->GetRenderQueue());
}

TEST_F(ShaderAssets, OwnLevelOfDetail)
{
    Shader* shader = MakeShader("Shader \"L\" { SubShader { LOD 300 Tags { \"Queue\" = \"Overlay\" } Pass { } } "
                                "SubShader { LOD 100 Pass { } } }");
    Material* material = MakeMaterial(shader);
    EXPECT_EQ(4000, material->GetRenderQueue());
    // -1 means that the shader has no limit of its own.
    EXPECT_EQ(-1, shader->GetMaximumLOD());
    // 200 lies between the subshaders' 300 and 100, so just the second fits. The material's queue
    // becomes explicit here too, as with the global limit.
    shader->SetMaximumLOD(200);
    EXPECT_EQ(200, shader->GetMaximumLOD());
    EXPECT_TRUE(material->HasExplicitRenderQueue());
}

TEST_F(ShaderAssets, DestroyingARunTimeShaderRemovesItsMapperEntries)
{
    Shader* made = MakeShader(kRedShader, "Red");
    // A second mapped shader that must survive the deletion, hence the count of 1 after it and 2
    // once Loaded is added.
    mapper->AddShader(*MakeShader(kRedShader), "Other");
    EXPECT_EQ(made, mapper->FindShader("Red"));
    DeleteObject(made);
    EXPECT_EQ(nullptr, mapper->FindShader("Red"));
    EXPECT_EQ(1u, mapper->GetShaders().m_ObjectToName.size());

    // A shader loaded from a file keeps its entries (the file may give it back).
    Shader* loaded = MakeShader(kRedShader, "Loaded");
    loaded->SetIsPersistent(true);
    // Kept before the deletion, since loaded cannot be read afterwards and its entry is looked up
    // by ID.
    const int loadedID = loaded->GetInstanceID();
    DeleteObjectUnlocked(loaded);
    EXPECT_EQ(2u, mapper->GetShaders().m_ObjectToName.size());
    EXPECT_EQ(1u, mapper->GetShaders().m_ObjectToName.count(PPtr<Shader>::FromInstanceID(loadedID)));
}

TEST_F(ShaderAssets, FallbackToAMappedShaderListsItAsReferenced)
{
    // Has to be in the mapper before user is built, as the Fallback name is resolved then.
    Shader* base = MakeShader(kRedShader, "Test/Red");
    Shader* user = MakeShader("Shader \"U\" { SubShader { Pass { Program \"vp\" { SubProgram { \"!!GLES\" } } } } "
                              "Fallback \"Test/Red\" }");
    ASSERT_TRUE(user->IsSupported());
    ASSERT_EQ(1u, user->GetIntShader()->GetReferencedShaders().size());
    EXPECT_EQ(base->GetInstanceID(), user->GetIntShader()->GetReferencedShaders()[0]);

    // The reference walk sees the referenced shaders and the fallback.
    struct Collect : GenerateIDFunctor
    {
        std::vector<int> ids;
        // Records the ID and returns it unchanged, so the walk maps each reference to itself.
        int MapInstanceID(int instanceID, int) override
        {
            ids.push_back(instanceID);
            return instanceID;
        }
    } collect;
    ReferenceRemapTransfer remap(collect, false);
    user->VirtualTransferRemap(remap);
    // The same ID twice: once from the list of referenced shaders, once from the fallback.
    EXPECT_EQ((std::vector<int>{base->GetInstanceID(), base->GetInstanceID()}), collect.ids);
}
