/*
 * Checks how a Material keeps values in two places, a saved property sheet and a run-time sheet,
 * and how they fare through drawing, shader changes and copying. A test builds a shader from text
 * and a material on it; to look at pixels it calls SetPass, then DrawQuad, and reads the screen
 * back. Property blocks are tested first as byte buffers and then by applying one to a material.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "External/zelvik/Library/ShaderProperties.h"
#include "Support/ShaderAssets.h"

namespace
{
class MaterialTest : public ShaderAssetTest
{
};

// The pass outputs the constant colour alone, so a drawn pixel shows _Color whatever texture is
// bound. Its default is green, to tell it from the blue set later.
const char* const kColorShader =
    "Shader \"Test/Color\" { Properties { _Color (\"c\", Color) = (0,1,0,1) _Amount (\"a\", Float) = 0.5 "
    "_MainTex (\"t\", 2D) = \"white\" { } } SubShader { Pass { SetTexture [_MainTex] { constantColor [_Color] "
    "combine constant } } } }";
const char* const kPlainShader = "Shader \"Test/Plain\" { SubShader { Pass { } } }";
} // namespace

TEST_F(MaterialTest, SavedValuesReachTheSheetAndThePixels)
{
    Shader* shader = MakeShader(kColorShader);
    Material* material = MakeMaterial(shader);
    const FastPropertyName color("_Color");
    EXPECT_EQ(ColorRGBAf(0, 1, 0, 1), material->GetColor(color));
    material->SetColor(color, ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(ColorRGBAf(0, 0, 1, 1), material->GetSavedProperties().m_Colors.at(color));

    ClearScreen();
    ASSERT_NE(nullptr, material->SetPass(0));
    DrawQuad();
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 255, 255), ReadAt(0.5f, 0.5f), 1));

    // A rebuilt sheet takes the saved value again.
    material->ReleaseResources();
    EXPECT_FALSE(material->HasRuntimeProperties());
    ClearScreen();
    ASSERT_NE(nullptr, material->SetPass(0));
    EXPECT_TRUE(material->HasRuntimeProperties());
    DrawQuad();
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 255, 255), ReadAt(0.5f, 0.5f), 1));
}

TEST_F(MaterialTest, ExplicitQueueSurvivesAShaderChange)
{
    Material* material = MakeMaterial(MakeShader(kPlainShader));
    // A queue set by hand wins over the new shader's Overlay tag.
    material->SetRenderQueueFromScript(3000);
    material->SetShader(MakeShader("Shader \"O\" { SubShader { Tags { \"Queue\" = \"Overlay\" } Pass { } } }"));
    EXPECT_EQ(3000, material->GetRenderQueue());
}

TEST_F(MaterialTest, UndeclaredValuesLiveOnlyInTheRunTimeSheet)
{
    Shader* shader = MakeShader(kColorShader);
    Material* material = MakeMaterial(shader);
    const FastPropertyName extra("_Extra");
    material->SetFloat(extra, 4);
    EXPECT_EQ(4, material->GetFloat(extra));
    EXPECT_EQ(0u, material->GetSavedProperties().m_Floats.count(extra));
    // Setting even the same shader renews the run-time sheet, so _Extra, which was never saved,
    // reads as 0 again.
    material->SetShader(shader);
    EXPECT_EQ(0, material->GetFloat(extra));
    EXPECT_FALSE(material->HasProperty(extra));

    // A declared one is saved too.
    material->SetFloat(FastPropertyName("_Amount"), 0.25f);
    EXPECT_EQ(0.25f, material->GetSavedProperties().m_Floats.at(FastPropertyName("_Amount")));
}

TEST_F(MaterialTest, TexturesAreReadFromTheSavedSheet)
{
    Material* material = MakeMaterial(MakeShader(kColorShader));
    Texture2D* texture = MakeSolidTexture(4, 4, ColorRGBA32(255, 255, 255, 255));
    const FastPropertyName other("_Other");
    // The shader does not declare _Other, so the texture does not get into the saved sheet and
    // GetTexture finds nothing.
    material->SetTexture(other, texture);
    EXPECT_EQ(nullptr, material->GetTexture(other));
    material->SetTexture(FastPropertyName("_MainTex"), texture);
    EXPECT_EQ(texture, material->GetTexture(FastPropertyName("_MainTex")));
    material->SetTextureScale(FastPropertyName("_MainTex"), Vector2f(2, 3));
    EXPECT_EQ(Vector2f(2, 3), material->GetTextureScale(FastPropertyName("_MainTex")));
    EXPECT_EQ(Vector2f(2, 3), material->GetSavedProperties().m_TexEnvs.at(FastPropertyName("_MainTex")).m_Scale);
    EXPECT_EQ(Vector2f(1, 1), material->GetTextureScale(FastPropertyName("_Missing")));
}

TEST_F(MaterialTest, InstantiatedMaterials)
{
    Material* shared = MakeMaterial(MakeShader(kColorShader));
    shared->SetName("Shared");
    shared->SetRenderQueueFromScript(2500);
    Material* owner = Track(Material::Create());
    Material* copy = Track(Material::GetInstantiatedMaterial(shared, owner));
    EXPECT_STREQ("Shared (Instance)", copy->GetName());
    EXPECT_EQ(owner->GetInstanceID(), copy->GetOwnerInstanceID());
    EXPECT_EQ(shared->GetRawRenderQueue(), copy->GetRawRenderQueue());
    // A copy that owner already owns comes back as it is, so its name gains no second suffix.
    // Asking with shared again makes another copy.
    EXPECT_EQ(copy, Material::GetInstantiatedMaterial(copy, owner));
    EXPECT_STREQ("Shared (Instance)", copy->GetName());
    Material* another = Track(Material::GetInstantiatedMaterial(shared, owner));
    EXPECT_NE(copy, another);
    EXPECT_EQ(shared->GetShader(), another->GetShader());
}

TEST_F(MaterialTest, PropertyBlocks)
{
    MaterialPropertyBlock floats;
    for (int i = 0; i < 17; ++i)
        floats.AddFloat(i, float(i));
    // A float entry takes 12 bytes and the block holds 16 of them; the seventeenth is dropped.
    EXPECT_EQ(16 * 12, floats.GetUsed());

    Material* material = MakeMaterial(MakeShader(kPlainShader));
    MaterialPropertyBlock block;
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.m_Data[12] = 5;
    block.AddFloat(FastPropertyName("_F").index, 1.5f);
    block.AddVector(FastPropertyName("_V").index, Vector4f(1, 2, 3, 4));
    block.AddMatrix(FastPropertyName("_M").index, matrix);
    // 12 for the float, 24 for the vector and 72 for the matrix: 8 bytes in front of 4, 16 and 64
    // bytes of values.
    EXPECT_EQ(108, block.GetUsed());
    // As long as a float entry, but with 7 in its second word. AppendData accepts it; applying the
    // block stops there, so _F, _V and _M arrive and _Later does not.
    const int bad[3] = {FastPropertyName("_After").index, 7, 0};
    EXPECT_TRUE(block.AppendData(bad, sizeof(bad)));
    block.AddFloat(FastPropertyName("_Later").index, 2);
    MaterialPropertyBlock::ApplyToMaterial(block, *material);
    EXPECT_EQ(1.5f, material->GetFloat(FastPropertyName("_F")));
    EXPECT_EQ(ColorRGBAf(1, 2, 3, 4), material->GetColor(FastPropertyName("_V")));
    EXPECT_EQ(5, material->GetMatrix(FastPropertyName("_M")).m_Data[12]);
    EXPECT_FALSE(material->HasProperty(FastPropertyName("_Later")));
}
