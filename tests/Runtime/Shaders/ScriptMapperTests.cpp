/*
 * Checks how the ScriptMapper finds shaders by name: which of several shaders with one name wins,
 * how old names are translated, and what removal, parser lookups and reading from bytes do. The
 * mapper keeps two tables, name to object and object to name, which have to stay in step. Tests
 * fill the fixture's mapper through Named and then query it.
 */
#include <gtest/gtest.h>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/ShaderLibraryState.h"
#include <cstring>

#include "Runtime/Serialize/TransferUtility.h"
#include "Support/ShaderAssets.h"

namespace
{
class ScriptMapperTest : public ShaderAssetTest
{
protected:
    Shader* Named(const std::string& name, int hideFlags = 0)
    {
        Shader* shader = MakeShader("Shader \"" + name + "\" { SubShader { Pass { } } }", name);
        // Set after the shader is in the mapper, so a lookup has to judge the flags as they stand
        // at that moment.
        shader->SetHideFlags(hideFlags);
        return shader;
    }
};
} // namespace

TEST_F(ScriptMapperTest, TieBreakBetweenShadersOfOneName)
{
    // Run-time IDs go down: the second made has the lower instance ID.
    Shader* a = Named("Same");
    Shader* b = Named("Same");
    // Among visible shaders the highest instance ID wins; among hidden ones, further down, the
    // lowest.
    Shader* higher = a->GetInstanceID() > b->GetInstanceID() ? a : b;
    EXPECT_EQ(higher, mapper->FindShader("Same"));

    Shader* hidden = Named("Mixed", 13);
    Shader* visible = Named("Mixed");
    EXPECT_EQ(visible, mapper->FindShader("Mixed"));
    hidden->SetHideFlags(0);
    visible->SetHideFlags(13);
    EXPECT_EQ(hidden, mapper->FindShader("Mixed"));

    Shader* first = Named("Hidden", 13);
    Shader* second = Named("Hidden", 13);
    Shader* lower = first->GetInstanceID() < second->GetInstanceID() ? first : second;
    EXPECT_EQ(lower, mapper->FindShader("Hidden"));
    EXPECT_EQ(nullptr, mapper->FindShader("hidden"));
}

TEST_F(ScriptMapperTest, OldNamesAreTriedOnce)
{
    Shader* transparent = Named("Transparent/Diffuse");
    Shader* fast = Named("Legacy Shaders/Diffuse Fast");
    EXPECT_EQ(transparent, mapper->FindShader("Alpha/Diffuse"));
    EXPECT_EQ(fast, mapper->FindShader(" Diffuse (fast)"));
    EXPECT_EQ(nullptr, mapper->FindShader("Diffuse (fast)"));
    EXPECT_EQ(fast, mapper->FindShader("Diffuse Fast"));
    // An exact match comes before the translation of old names, so the query that gave transparent
    // now finds this shader.
    Shader* alpha = Named("Alpha/Diffuse");
    EXPECT_EQ(alpha, mapper->FindShader("Alpha/Diffuse"));
}

TEST_F(ScriptMapperTest, RemoveShader)
{
    Shader* mapped = Named("M");
    // A shader has one entry: giving it a second name does not add another, as the count of 1
    // shows.
    mapper->AddShader(*mapped, "Also");
    Shader* unmapped = MakeShader("Shader \"U\" { SubShader { Pass { } } }");
    EXPECT_FALSE(mapper->RemoveShader(*unmapped));
    EXPECT_EQ(1u, mapper->GetShaders().m_NameToObject.size());
    EXPECT_TRUE(mapper->RemoveShader(*mapped));
    EXPECT_TRUE(mapper->GetShaders().m_NameToObject.empty());
    EXPECT_TRUE(mapper->GetShaders().m_ObjectToName.empty());
}

TEST_F(ScriptMapperTest, TheParserLookupKeepsTheNameBeingParsed)
{
    Shader* found = Named("Found");
    Zelvik::GetParsedShaderName() = "Outer";
    // Starts at a value that makes both writes visible: the ID on success and 0 on failure.
    int instanceID = -5;
    EXPECT_EQ(found->GetIntShader(), mapper->FindShaderForParser("Found", &instanceID));
    EXPECT_EQ(found->GetInstanceID(), instanceID);
    EXPECT_EQ(nullptr, mapper->FindShaderForParser("Nowhere", &instanceID));
    EXPECT_EQ(0, instanceID);
    EXPECT_EQ("Outer", Zelvik::GetParsedShaderName());
}

TEST_F(ScriptMapperTest, AShaderListedTwiceKeepsItsFirstName)
{
    Shader* a = Named("First");
    Shader* b = Named("Second");
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*mapper, bytes, 0);
    // The second pair is made to name the first shader as well.
    const int32_t aID = a->GetInstanceID(), bID = b->GetInstanceID();
    bool patched = false;
    // Looks for b's ID word by word; steps of 4 work because the IDs sit on 4-byte boundaries in
    // the stream.
    for (size_t i = 0; i + 4 <= bytes.size() && !patched; i += 4)
    {
        int32_t word;
        std::memcpy(&word, &bytes[i], 4);
        if (word == bID)
        {
            std::memcpy(&bytes[i], &aID, 4);
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    ScriptMapper* read = Track(Object::Produce<ScriptMapper>());
    ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
    // The manager slot has to point at the fixture's mapper again after a second ScriptMapper was
    // produced and read.
    GetGlobalManagerTable().managers[kScriptMapperSlot] = mapper;
    ASSERT_EQ(1u, read->GetShaders().m_ObjectToName.size());
    // The pair read first gives the name. Pairs are stored by ascending ID, so with a below b that
    // is First, otherwise the patched Second.
    EXPECT_EQ(a, read->FindShader(a->GetInstanceID() < bID ? "First" : "Second"));
    EXPECT_EQ(1u, read->GetShaders().m_NameToObject.size());
}
