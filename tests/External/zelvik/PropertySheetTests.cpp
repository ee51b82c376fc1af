/*
 * Checks how a property sheet stores floats, vectors and texture environments, and how lookups
 * move from a sheet to the global set, the device's built-in tables and finally a default. Binding
 * a texture through a sheet updates its environment, writes a texel-size vector and enters the
 * environment in the texture's user list, which later carries mip-bias changes and deletion back
 * to it. Property IDs tie these together, and tagged IDs lead to the device's tables instead of
 * the sheet. Names put into the global set differ between the tests that use it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderLookups.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Support/LogCapture.h"
#include "Support/ShaderDevice.h"

using namespace Zelvik;

namespace
{
int ID(const char* name)
{
    return FastPropertyName(name).index;
}

class PropertySheets : public ShaderDeviceTest
{
protected:
    void TearDown() override
    {
        // Destroying the sheet unlinks its environments from their textures, so it goes before the
        // base fixture's teardown.
        sheet.reset();
        ShaderDeviceTest::TearDown();
    }

    // Makes an environment the way a shader's property declaration would: it has a declared
    // dimension and perhaps a default texture name, but no bound texture.
    TexEnv MakeDeclared(int dimension, const char* defaultName = "")
    {
        ParserTexture parsed;
        parsed.dimension = dimension;
        parsed.defaultName = defaultName;
        return TexEnv(parsed);
    }

    std::unique_ptr<ShaderProperties> sheet{new ShaderProperties()};
};
} // namespace

TEST_F(PropertySheets, BindingWritesTheTexelSizeCompanion)
{
    Texture2D* texture = MakeSolidTexture(256, 128, ColorRGBA32(0, 0, 0, 255));
    sheet->SetTexture(ID("_MainTex"), texture);
    // The companion is the property name plus "_TexelSize" and holds 1/width, 1/height, width and
    // height, here 0.00390625, 0.0078125, 256 and 128.
    EXPECT_EQ(Vector4f(1.0f / 256, 1.0f / 128, 256, 128), sheet->GetVector(ID("_MainTex_TexelSize")));

    // A built-in companion goes to the device and adds no vector.
    const size_t vectors = sheet->GetVectors().size();
    sheet->SetTexture(ID("_FlareTexture"), texture);
    EXPECT_EQ(vectors, sheet->GetVectors().size());
    // Passing no sheet shows that the value comes from outside it.
    EXPECT_EQ(Vector4f(1.0f / 256, 1.0f / 128, 256, 128), GetVector(nullptr, ID("_FlareTexture_TexelSize")));

    // Null keeps the old values until the next bind writes new ones.
    sheet->SetTexture(ID("_MainTex"), nullptr);
    // The environment loses its texel size at once, while the vector in the sheet still shows 256.
    EXPECT_FALSE(sheet->FindTexture(ID("_MainTex"))->HasTexelSize());
    EXPECT_EQ(256.0f, sheet->GetVector(ID("_MainTex_TexelSize")).z);
    sheet->SetTexture(ID("_MainTex"), MakeSolidTexture(16, 32, ColorRGBA32(0, 0, 0, 255)));
    EXPECT_EQ(Vector4f(1.0f / 16, 1.0f / 32, 16, 32), sheet->GetVector(ID("_MainTex_TexelSize")));
}

TEST_F(PropertySheets, DimensionCheckReportsAndStillBinds)
{
    Texture2D* texture = MakeSolidTexture(4, 4, ColorRGBA32(0, 0, 0, 255));
    sheet->SetTexEnv(ID("_X"), MakeDeclared(kTexDimCUBE));
    sheet->SetTexEnv(ID("_Any"), MakeDeclared(kTexDimAny));
    LogCapture log;
    const TexEnv& bound = sheet->SetTexture(ID("_X"), texture);
    EXPECT_TRUE(log.Contains("Error assigning 2D texture to cubemap texture property '_X': Dimensions must match"));
    // The mismatch is an error message and not a refusal: the texture is bound, and the
    // environment takes the dimension of what it was given.
    EXPECT_EQ(texture->GetTextureID(), bound.GetGivenTexture());
    EXPECT_EQ(kTexDim2D, bound.GetDimension());
    sheet->SetTexture(ID("_Any"), texture);
    // The count is still the one entry from _X, so a property declared as any dimension accepts
    // the texture silently.
    EXPECT_EQ(1u, log.Entries().size());

    // The environment's own binding names no property.
    TexEnv declared2D = MakeDeclared(kTexDim2D);
    Cubemap* cube = Object::Produce<Cubemap>();
    // Called on the environment and not through a sheet, so no name is known for the message.
    declared2D.SetTexture(cube);
    EXPECT_TRUE(log.Contains("Error assigning cubemap texture to 2D texture property: Dimensions must match"));
    EXPECT_TRUE(declared2D.IsLinked());
    DeleteObject(cube);
    EXPECT_FALSE(declared2D.IsLinked()) << "a dying texture unlinks its environments";
}

TEST_F(PropertySheets, ReadersInsertNothingAndWritersInsert)
{
    EXPECT_EQ(Vector4f(0, 0, 0, 0), sheet->GetVector(ID("_Absent")));
    EXPECT_EQ(0.0f, sheet->GetFloat(ID("_Absent")));
    EXPECT_EQ(nullptr, sheet->GetMatrix(ID("_Absent")));
    EXPECT_EQ(nullptr, sheet->FindTexEnv(ID("_Absent")));
    // Checked after the four reads above, so it also proves that none of them created the
    // property.
    EXPECT_FALSE(sheet->HasProperty(ID("_Absent")));

    sheet->SetVectorComponent(ID("_P"), 2, 5);
    // Writing one component of an absent vector creates it with zeros in the others.
    EXPECT_EQ(Vector4f(0, 0, 5, 0), sheet->GetVector(ID("_P")));
    sheet->SetVectorComponent(ID("_P"), 4, 9);
    EXPECT_EQ(Vector4f(0, 0, 5, 0), sheet->GetVector(ID("_P"))) << "components past 3 are ignored";
}

TEST_F(PropertySheets, LerpBlendsFloatsAndVectorsOnly)
{
    ShaderProperties from, to;
    from.SetFloat(ID("_F"), 2);
    from.SetVector(ID("_V"), 2, 4, 6, 8);
    to.SetVector(ID("_V"), 4, 4, 4, 4);
    to.SetFloat(ID("_OnlyInTo"), 7);
    // The blend walks the values of from, and a value that to lacks counts as zero. With a factor
    // of 0.5, _F goes from 2 to 1 and _V becomes (3, 4, 5, 6), while _OnlyInTo is never added.
    sheet->Lerp(from, to, 0.5f);
    EXPECT_EQ(1.0f, sheet->GetFloat(ID("_F")));
    EXPECT_EQ(Vector4f(3, 4, 5, 6), sheet->GetVector(ID("_V")));
    EXPECT_FALSE(sheet->HasProperty(ID("_OnlyInTo")));
}

TEST_F(PropertySheets, CopiesOwnTheirEnvironments)
{
    Texture2D* texture = MakeSolidTexture(8, 8, ColorRGBA32(0, 0, 0, 255));
    sheet->SetTexture(ID("_MainTex"), texture);
    ShaderProperties copy(*sheet);
    copy.SetTextureOffset(ID("_MainTex"), 0.25f, 0);
    // The offset was set on the copy, so the original staying at 0 shows that the two sheets do
    // not share an environment.
    EXPECT_EQ(0.0f, sheet->FindTexEnv(ID("_MainTex"))->GetOffsetX());
    EXPECT_EQ(0.25f, copy.FindTexEnv(ID("_MainTex"))->GetOffsetX());
    EXPECT_EQ(2u, texture->GetTexEnvUsers().Size()) << "the copy joins the texture's list";
    EXPECT_EQ(8.0f, copy.GetVector(ID("_MainTex_TexelSize")).z);

    // A mip-bias change reaches every linked environment.
    texture->SetMipMapBias(-1.5f);
    EXPECT_EQ(-1.5f, sheet->FindTexEnv(ID("_MainTex"))->GetMipBias());
    EXPECT_EQ(-1.5f, copy.FindTexEnv(ID("_MainTex"))->GetMipBias());
    sheet.reset();
    // The remaining user is the copy's environment.
    EXPECT_EQ(1u, texture->GetTexEnvUsers().Size()) << "a destroyed sheet unlinks its environments";
}

TEST_F(PropertySheets, TransformSettersBuildTheMatrix)
{
    TexEnv env;
    env.SetScale(1.0000005f, 1);
    // Scales this close to 1 count as no scale, so float noise does not cost the environment its
    // identity state.
    EXPECT_TRUE(env.IsIdentity());
    env.SetScale(2, 1);
    EXPECT_FALSE(env.IsIdentity());
    EXPECT_EQ(2.0f, env.GetMatrix()[0]);

    TexEnv rotated;
    rotated.SetPivot(0.5f, 0.5f);
    rotated.SetRotation(90);
    // The translation sits in elements 12 and 13, so the matrix maps x to y and y to 1 - x. The
    // pivot (0.5, 0.5) maps to itself, while (1, 0) goes to (0, 0).
    const Matrix4x4f& m = rotated.GetMatrix();
    EXPECT_NEAR(0.0f, m[0], 1e-6f);
    EXPECT_NEAR(-1.0f, m[1], 1e-6f);
    EXPECT_NEAR(1.0f, m[4], 1e-6f);
    EXPECT_NEAR(0.0f, m[12], 1e-6f);
    EXPECT_NEAR(1.0f, m[13], 1e-6f);

    rotated.ResetTransform();
    EXPECT_TRUE(rotated.IsIdentity());
    // Element 13 held the 1 that came from the pivot, so this shows that the translation is
    // cleared along with the rotation.
    EXPECT_EQ(Matrix4x4f::identity[13], rotated.GetMatrix()[13]);
}

TEST_F(PropertySheets, PreparedUnitCarriesTheUploadScale)
{
    // The upload scale a (render) texture pushes to its environments.
    Texture2D* texture = MakeSolidTexture(8, 8, ColorRGBA32(0, 0, 0, 255));
    TexEnv& env = sheet->SetTexture(ID("_MainTex"), texture);
    env.SetUVScale(0.5f, 1.0f);
    // The upload scale is kept apart from the user's transform, so the environment still calls
    // itself identity. It is PrepareUnit that folds the scale into the record, which makes the
    // record's own flag false.
    ASSERT_TRUE(env.IsIdentity());
    TextureUnitRecord record;
    env.PrepareUnit(ID("_MainTex"), sheet.get(), record);
    EXPECT_FALSE(record.identity);
    EXPECT_EQ(0.5f, record.matrix[0]);
    EXPECT_EQ(1.0f, record.matrix[5]);
    EXPECT_EQ(0.5f, record.scaleOffset[0]);
    EXPECT_EQ(kTexDim2D, record.GetDimension());
}

TEST_F(PropertySheets, UnboundEnvironmentShowsItsDefaultTexture)
{
    // The reference is used again after both SetTexture calls, so binding has to change this
    // environment in place and not replace it.
    TexEnv& env = sheet->SetTexEnv(ID("_MainTex"), MakeDeclared(kTexDim2D, "white"));
    sheet->SetTexture(ID("_MainTex"), MakeSolidTexture(4, 4, ColorRGBA32(255, 0, 0, 255)));
    sheet->SetTexture(ID("_MainTex"), nullptr);
    EXPECT_EQ(GetBuiltinWhiteTexture()->GetTextureID(), env.GetEffectiveTexture());

    // Drawn through a stage: the built-in white texture.
    TextureStage stage;
    stage.textureID = ID("_MainTex");
    // The combiners are created for one stage, set with the same stage and sheet, and handed back
    // to the device after the draw. The quad is white because the sheet's unbound environment
    // resolves to its default.
    TextureCombiners* combiners = Zelvik::CreateStageCombiners(*device, 1, &stage, sheet.get(), false, false);
    ASSERT_NE(nullptr, combiners);
    Zelvik::SetStageCombiners(*device, combiners, &stage, sheet.get());
    DrawQuad();
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 255, 255, 255), ReadAt(0.5f, 0.5f), 1));
    device->DestroyCombiners(combiners);
}

TEST_F(PropertySheets, FindTexEnvFallsBackByDimension)
{
    Cubemap* cube = Object::Produce<Cubemap>();
    sheet->SetTexture(ID("_Cube"), cube);
    GetGlobalProperties()->SetTexture(ID("_Cube"), cube);
    // Both sets hold a cubemap under this name, so a request for 2D passes over the two of them
    // and ends at the default 2D environment. Asking for any dimension returns the sheet's own.
    EXPECT_EQ(&GetDefaultTexEnv(kTexDim2D), FindTexEnv(sheet.get(), ID("_Cube"), kTexDim2D));
    EXPECT_EQ(sheet->FindTexEnv(ID("_Cube")), FindTexEnv(sheet.get(), ID("_Cube"), kTexDimAny));

    // Only in the global set, and through the default-texture property.
    Texture2D* texture = MakeSolidTexture(4, 4, ColorRGBA32(0, 0, 0, 255));
    GetGlobalProperties()->SetTexture(ID("_Global"), texture);
    EXPECT_EQ(GetGlobalProperties()->FindTexEnv(ID("_Global")), FindTexEnv(sheet.get(), ID("_Global"), kTexDim2D));
    // Nothing is bound here, so the lookup follows the default name "_Global" and returns the
    // environment found in the global set.
    sheet->SetTexEnv(ID("_Defaulted"), MakeDeclared(kTexDim2D, "_Global"));
    EXPECT_EQ(GetGlobalProperties()->FindTexEnv(ID("_Global")),
              FindTexEnv(sheet.get(), ID("_Defaulted"), kTexDim2D));
    DeleteObject(cube);
}

TEST_F(PropertySheets, LookupsFallBackToTheGlobalSet)
{
    GetGlobalProperties()->SetFloat(ID("_G"), 3);
    sheet->SetFloat(ID("_Own"), 1);
    FloatValue constant(4);
    // A constant is returned as it is, without a lookup.
    EXPECT_EQ(4.0f, Resolve(constant, sheet.get()));
    FloatValue global;
    global.SetProperty(ID("_G"));
    // The sheet has no _G, so the value comes from the global set.
    EXPECT_EQ(3.0f, Resolve(global, sheet.get()));
    VectorValue mixed(0.25f, 0.5f, 0.75f, 0);
    mixed.w.SetProperty(ID("_Own"));
    // Each component resolves by itself: x, y and z are constants, and w takes the 1 from _Own.
    EXPECT_EQ(Vector4f(0.25f, 0.5f, 0.75f, 1), Resolve(mixed, sheet.get()));
    EXPECT_EQ(Matrix4x4f::identity[0], GetMatrix(sheet.get(), ID("_Nowhere"))[0]);
    EXPECT_EQ(-1, GetTexEnvInfo(sheet.get(), ID("_Nowhere")).dimension);
}

// Each lookup takes only tagged IDs of its own kind; the others are not
// found and never index the device's tables.
TEST_F(PropertySheets, TaggedIDsOfAnotherKindAreNotFound)
{
    // A non-zero value in the slot lets the last lookup of this ID prove that it reads the table.
    device->GetBuiltinParamValues().vectors[18] = Vector4f(9, 9, 9, 9);
    const int lightColor = ID("_LightColor0"); // built-in vector 18
    const int time = ID("_Time");              // built-in vector 42
    const int lightTexture = ID("_LightTexture0");
    // The two top bits carry the kind and the rest is the slot, so vector 18 is 0x40000012. The
    // out-of-range cases below use 0x80000000 for matrices and 0xC0000000 for texture
    // environments.
    ASSERT_EQ(0x40000000 | 18, lightColor);
    ASSERT_EQ(0x40000000 | 42, time);
    struct Case
    {
        const char* what;
        bool notFound;
    };
    // The lookups run while this array is built. Comparing addresses, not contents, proves that
    // the shared identity matrix itself is returned and not an equal one from a table.
    const Case cases[] = {
        {"SetTexture [_LightColor0]", FindTexEnv(nullptr, lightColor, kTexDimAny) == &GetDefaultTexEnv(kTexDimAny)},
        {"texture info of _LightColor0", GetTexEnvInfo(nullptr, lightColor).dimension == -1},
        {"Matrix [_Time]", &GetMatrix(nullptr, time) == &Matrix4x4f::identity},
        {"a float of a texture name", GetFloat(nullptr, lightTexture) == 0.0f},
        {"a vector of a texture name", GetVector(nullptr, lightTexture) == Vector4f(0, 0, 0, 0)},
        {"a vector past the table", GetVector(nullptr, int(0x40000000u | 500u)) == Vector4f(0, 0, 0, 0)},
        {"a matrix past the table", &GetMatrix(nullptr, int(0x80000000u | 12u)) == &Matrix4x4f::identity},
        {"an environment past the table", GetBuiltinTexEnv(int(0xC0000000u | 13u)) == nullptr},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.notFound) << c.what;
    // A vector ID may be read as a float and then yields the first component.
    EXPECT_EQ(9.0f, GetFloat(nullptr, lightColor)) << "a vector's own tag resolves";

    TexEnv env;
    ParserTexture parsed;
    parsed.defaultName = "_LightColor0";
    TexEnv wrongDefault(parsed);
    wrongDefault.SetTexture(nullptr);
    // The default name leads to a vector, so there is no texture to fall back on and the handle is
    // 0.
    EXPECT_EQ(0, wrongDefault.GetEffectiveTexture());
}

TEST_F(PropertySheets, BindingWithPlacement)
{
    Texture2D* texture = MakeSolidTexture(4, 4, ColorRGBA32(0, 0, 0, 255));
    const TexEnv& env = sheet->SetTextureWithTransform(ID("_MainTex"), texture, 2, 3, 0.5f, 0.25f, 0, 0, 0);
    EXPECT_EQ(texture->GetTextureID(), env.GetGivenTexture());
    // Scale lands in elements 0 and 5, offset in 12 and 13.
    EXPECT_EQ(2.0f, env.GetMatrix()[0]);
    EXPECT_EQ(3.0f, env.GetMatrix()[5]);
    EXPECT_EQ(0.5f, env.GetMatrix()[12]);
    EXPECT_EQ(0.25f, env.GetMatrix()[13]);
    sheet->SetTextureWithTransform(ID("_MainTex"), nullptr, 1, 1, 0, 0, 0, 0, 0);
    // The call passed a scale of 1 with the null texture, and the old 2 survives. env still refers
    // to the sheet's environment after the second call.
    EXPECT_EQ(2.0f, env.GetScaleX()) << "unbinding leaves the placement";
    EXPECT_EQ(0, env.GetGivenTexture());

    EXPECT_TRUE(GfxDevice::IsTextureDimensionSupported(kTexDim2D));
    EXPECT_FALSE(GfxDevice::IsTextureDimensionSupported(kTexDimCUBE));
    EXPECT_FALSE(GfxDevice::IsTextureDimensionSupported(kTexDim3D));
}
