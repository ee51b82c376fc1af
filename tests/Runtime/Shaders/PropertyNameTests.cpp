/*
 * Pins down the numbers that names get from the process-wide property and keyword registries, and
 * how a property name is serialized. Built-in property names have fixed slots with their kind in
 * the top two bits, while other names are numbered as they are first seen. Keywords share one
 * 32-bit mask, so their indices can run out. The expected numbers hold only from empty registries,
 * which the fixture provides.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Each case starts from empty registries and a cleared global set.
class FreshRegistries : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    // Resets afterwards as well, because the registries and the global mask are static and outlive
    // the test.
    void TearDown() override { Reset(); }
    static void Reset()
    {
        FastPropertyName::StaticCleanup();
        ShaderKeywords::StaticCleanup();
        SetGlobalShaderKeywords(0);
    }
};

unsigned Intern(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return unsigned(id.index);
}
} // namespace

TEST_F(FreshRegistries, PropertyIDsAndTheirNames)
{
    struct Case
    {
        const char* name;
        unsigned id;
        const char* readBack;
    };
    // The rows run in order on one registry, so ordinary ids depend on the rows above: _maintex
    // gets 2 since _MainTex and _Color took 0 and 1. The nivex_ spelling of a shadow matrix shares
    // its id and reads back under the other spelling.
    const Case cases[] = {
        {"white", 0xC0000000u, "white"},
        {"_HaloFalloff", 0xC000000Cu, "_HaloFalloff"},
        {"glstate_light0_diffuse", 0x40000000u, "glstate_light0_diffuse"},
        {"nivex_FogColor", 0x4000003Au, "nivex_FogColor"},
        {"_GUIClipTexture_TexelSize", 0x40000049u, "_GUIClipTexture_TexelSize"},
        {"_LightMatrix0", 0x8000000Bu, "_LightMatrix0"},
        {"_World2Shadow1", 0x80000003u, "_World2Shadow1"},
        {"nivex_World2Shadow1", 0x80000003u, "_World2Shadow1"},
        {"nivex_World2Shadow", 0x80000002u, "_World2Shadow"},
        // Ordinary names count from 0 in first-interning order; case matters.
        {"_MainTex", 0, "_MainTex"},
        {"_Color", 1, "_Color"},
        {"_MainTex", 0, "_MainTex"},
        {"_maintex", 2, "_maintex"},
        {"WHITE", 3, "WHITE"},
    };
    for (const Case& c : cases)
    {
        FastPropertyName id;
        id.Init(c.name);
        EXPECT_EQ(c.id, unsigned(id.index)) << c.name;
        EXPECT_STREQ(c.readBack, id.GetName()) << c.name;
    }

    EXPECT_STREQ("<noninit>", FastPropertyName().GetName());
    FastPropertyName neverHandedOut;
    // Ordinary ids 0 to 3 are taken, so 4 is the first without a name.
    neverHandedOut.index = 4;
    EXPECT_STREQ("<noninit>", neverHandedOut.GetName());
    // The vector kind with a slot beyond its table.
    neverHandedOut.index = int(0x40000000u | 200);
    EXPECT_STREQ("<noninit>", neverHandedOut.GetName());

    int slot = -1;
    EXPECT_TRUE(GetBuiltinMatrixParamIndex("nivex_World2Shadow3", slot));
    // The slot comes without the kind bits: the unnumbered shadow matrix is 2 and number 1 is 3,
    // so number 3 is 5.
    EXPECT_EQ(5, slot);
    EXPECT_TRUE(GetBuiltinVectorParamIndex("white_TexelSize", slot));
    EXPECT_EQ(59, slot);
    EXPECT_FALSE(GetBuiltinTexEnvParamIndex("White", slot));
}

TEST_F(FreshRegistries, CleanupStartsTheOrdinaryCounterAgain)
{
    EXPECT_EQ(0u, Intern("_A"));
    EXPECT_EQ(1u, Intern("_B"));
    FastPropertyName::StaticCleanup();
    // _B had 1 before the cleanup; an id kept across it may then belong to another name.
    EXPECT_EQ(0u, Intern("_B"));
}

TEST_F(FreshRegistries, SerializedAsTheNameAndInternedOnRead)
{
    FastPropertyName written("_Glossiness");
    std::vector<uint8_t> bytes;
    MemoryCacher store(bytes, 0);
    BinaryWriteTransfer writer(0);
    writer.Attach(store);
    writer.Transfer(written, "Base");
    writer.Finish();
    // Length 11, the characters, one zero byte of alignment.
    ASSERT_EQ(16u, bytes.size());
    EXPECT_EQ(11, bytes[0]);
    EXPECT_EQ("_Glossiness", std::string(bytes.begin() + 4, bytes.begin() + 15));

    FastPropertyName::StaticCleanup();
    // Takes index 0, so _Glossiness gets 1 on reading. It had 0 when written, which shows that the
    // stream carries the name and not the index.
    Intern("_First");
    FastPropertyName read;
    MemoryCacher source(bytes, bytes.size());
    BinaryReadTransfer reader(0);
    reader.Attach(source, 0, bytes.size());
    reader.Transfer(read, "Base");
    EXPECT_EQ(1, read.index);
    EXPECT_STREQ("_Glossiness", read.GetName());

    TypeTreeNode root;
    TypeTreeBuilder builder(root, 0);
    builder.Transfer(read, "Base");
    EXPECT_EQ("FastPropertyName", root.m_Type);
    ASSERT_EQ(1u, root.m_Children.size());
    EXPECT_EQ("name", root.m_Children.front().m_Name);
    EXPECT_EQ("string", root.m_Children.front().m_Type);
}

TEST_F(FreshRegistries, KeywordIndicesAndTheSharedOverflowBit)
{
    struct Case
    {
        const char* name;
        int index;
    };
    const Case builtins[] = {{"SPOT", 0}, {"DIRECTIONAL", 1}, {"SHADOWS_NATIVE", 10},
                             {"LIGHTMAP_OFF", 11}, {"LIGHTMAP_ON", 12}, {"SOFTPARTICLES_ON", 14}};
    for (const Case& c : builtins)
        EXPECT_EQ(c.index, ShaderKeywords::FindOrAdd(c.name)) << c.name;
    // Case matters, so this is a new keyword and takes the first index after the built-in 0 to 14.
    EXPECT_EQ(15, ShaderKeywords::FindOrAdd("spot"));

    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(15 + i, ShaderKeywords::FindOrAdd("KEYWORD_" + std::to_string(i)));
    EXPECT_EQ(31, ShaderKeywords::GetRegisteredCount());
    // Indices 0 to 30 are used up; further names share 31 and are not counted as registered.
    EXPECT_EQ(31, ShaderKeywords::FindOrAdd("OVERFLOW_A"));
    EXPECT_EQ(31, ShaderKeywords::FindOrAdd("OVERFLOW_B"));
    EXPECT_EQ(31, ShaderKeywords::FindOrAdd("OVERFLOW_A"));
    EXPECT_EQ(31, ShaderKeywords::GetRegisteredCount());
    EXPECT_EQ(30, ShaderKeywords::FindOrAdd("KEYWORD_15"));

    EnableGlobalShaderKeyword(ShaderKeywords::FindOrAdd("OVERFLOW_A"));
    EnableGlobalShaderKeyword(12);
    EXPECT_EQ(0x80001000u, GetGlobalShaderKeywords());
    // Both overflow names are bit 31, so disabling one also switches the other off: 0x80001000
    // becomes 0x1000.
    DisableGlobalShaderKeyword(ShaderKeywords::FindOrAdd("OVERFLOW_B"));
    EXPECT_EQ(0x00001000u, GetGlobalShaderKeywords());
    // Clears bit 12 and sets bit 11, which is 0x800.
    SwitchGlobalShaderKeyword(12, 11);
    EXPECT_EQ(0x00000800u, GetGlobalShaderKeywords());
    // Indices outside 0 to 31 have no bit in the mask and leave it unchanged.
    EnableGlobalShaderKeyword(32);
    EnableGlobalShaderKeyword(-1);
    EXPECT_EQ(0x00000800u, GetGlobalShaderKeywords());
}
