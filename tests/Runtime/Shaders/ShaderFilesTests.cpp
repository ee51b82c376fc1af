// Shaders, materials and script mappers through the project's own writer and
// the persistent manager: the built-in resources the build writes, the
// sample data's mapper, shader assets that fall back to each other, and the
// material's serialized form.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Support/ShaderAssets.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tools/lib/DefaultParticleResources.h"
#include "Support/PersistentObjects.h"
#include "tools/lib/DefaultResources.h"
#include "tools/lib/DefaultShaderResources.h"
#include "tools/lib/SerializedFileWriter.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
// Gives each test a scratch folder, its own persistent manager and a freshly reset built-in
// lookup. The base fixture is set up first and torn down last, since the steps between work with
// what it provides.
class ShaderFiles : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        const std::string folder = MakeScratchFolder("nivex-shader-files");
        ASSERT_FALSE(folder.empty());
        m_Folder = folder;
        m_Manager = new PathNamePersistentManager(2);
        GetBuiltinResourceManager().ResetForTests();
    }

    void TearDown() override
    {
        // The order runs from users to what they use: the built-in lookup is reset, the loaded
        // objects are deleted while the manager they came through still exists, and the folder
        // goes only once that manager is gone.
        GetBuiltinResourceManager().ResetForTests();
        DeleteLoadedPersistentObjects();
        delete m_Manager;
        DeleteFileOrFolderRecursive(m_Folder);
        ShaderAssetTest::TearDown();
    }

    // The object at localID of the file, loaded.
    template <class T>
    T* Load(const std::string& path, int localID)
    {
        // Asking for the ID only names the object; dereferencing it is what brings it in from the
        // file. Callers check the result for null before they use it.
        const int instanceID = m_Manager->InstanceIDForPathAndLocalID(path, localID);
        return dynamic_pptr_cast<T>(DereferenceInstanceID(instanceID));
    }


    // Stays null when SetUp stops at its folder check. TearDown runs even then, and deleting null
    // does nothing.
    PathNamePersistentManager* m_Manager = nullptr;
    std::string m_Folder;
};

// Records the IDs in the order a remap walk reports them. It answers each with a different ID,
// 1000 higher, so a walk that wrote the answers back would leave visibly changed references.
struct CollectIDs : GenerateIDFunctor
{
    std::vector<int> ids;
    int MapInstanceID(int instanceID, int) override
    {
        ids.push_back(instanceID);
        return instanceID + 1000;
    }
};
} // namespace

TEST_F(ShaderFiles, TheBuiltinLookupFindsTheDefaultShadersAndMaterial)
{
    // The three steps depend on each other: the files must exist in the folder, the remap leads
    // the manager to that folder, and only then are the resources registered for lookup by name.
    ASSERT_TRUE(WriteDefaultResources(m_Folder));
    AddBuiltinResourcesPathRemap(*m_Manager, m_Folder);
    GetBuiltinResourceManager().RegisterBuiltinResources();

    Shader* vertexLit = ResourceManager::GetBuiltinResource<Shader>("Normal-VertexLit.shader");
    Shader* diffuse = ResourceManager::GetBuiltinResource<Shader>("Normal-Diffuse.shader");
    Material* material = ResourceManager::GetBuiltinResource<Material>("Default-Diffuse.mat");
    ASSERT_NE(nullptr, vertexLit);
    ASSERT_NE(nullptr, diffuse);
    ASSERT_NE(nullptr, material);
    EXPECT_STREQ("VertexLit", vertexLit->GetName());
    EXPECT_STREQ("Diffuse", diffuse->GetName());
    EXPECT_TRUE(vertexLit->IsSupported());
    EXPECT_TRUE(diffuse->IsSupported());
    // Pointer equality shows that the material's stored reference leads to the very object the
    // lookup by name returned, not to a second copy of the shader.
    EXPECT_EQ(diffuse, material->GetShader());
    EXPECT_EQ(1, material->GetPassCount());
    EXPECT_NE(nullptr, material->SetPass(0));
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), material->GetColor(FastPropertyName("_Color")));

    // With no material an owner's own copy is one of the default material.
    Material* owner = Track(Material::Create());
    Material* copy = Track(Material::GetInstantiatedMaterial(nullptr, owner));
    EXPECT_NE(material, copy);
    // The copy's name is the source's name, extension included, with " (Instance)" added.
    EXPECT_STREQ("Default-Diffuse.mat (Instance)", copy->GetName());
}

TEST_F(ShaderFiles, TheBuiltinParticleMaterialAddsASoftRoundTexture)
{
    ASSERT_TRUE(WriteDefaultResources(m_Folder));
    AddBuiltinResourcesPathRemap(*m_Manager, m_Folder);
    GetBuiltinResourceManager().RegisterBuiltinResources();

    Material* material = ResourceManager::GetBuiltinResource<Material>("Default-Particle.mat");
    ASSERT_NE(nullptr, material);
    EXPECT_STREQ("Particles/Additive", material->GetShader()->GetName());
    EXPECT_TRUE(material->GetShader()->IsSupported());
    EXPECT_EQ(3000, material->GetRenderQueue());
    EXPECT_NE(nullptr, material->SetPass(0));
    Texture2D* texture = dynamic_pptr_cast<Texture2D>(material->GetTexture(FastPropertyName("_MainTex")));
    ASSERT_NE(nullptr, texture);
    // The texture is reached in two ways, through the material's reference and by its own resource
    // name, and both must give one object.
    EXPECT_EQ(texture, ResourceManager::GetBuiltinResource<Texture2D>("Default-Particle.psd"));
    const int side = kDefaultParticleTextureSize;
    ASSERT_EQ(side, texture->GetDataWidth());
    // Bright in the middle, falling to nothing at the rim, the same in every channel.
    const uint8_t* texels = texture->GetRawImageData();
    ASSERT_NE(nullptr, texels);
    // Rows follow each other without padding, four bytes to a texel, so texel (2, 1) starts at
    // byte (side + 2) * 4. Index 3 of the result is the alpha byte.
    auto at = [&](int x, int y) { return texels + (size_t(y) * size_t(side) + size_t(x)) * 4; };
    EXPECT_GT(at(side / 2, side / 2)[0], 240);
    EXPECT_EQ(at(0, 0)[3], 0);
    // The middle of an edge lies nearer the centre than a corner does, so a trace of up to 2 is
    // accepted here, while the corner must be exactly 0.
    EXPECT_LE(at(side / 2, 0)[0], 2);
    // Row side / 4 is halfway from the centre to the edge. Its value must lie strictly between the
    // centre's and zero, which a disc of one flat brightness would fail.
    EXPECT_GT(at(side / 2, side / 2)[0], at(side / 2, side / 4)[0]);
    EXPECT_GT(at(side / 2, side / 4)[0], 0);
    EXPECT_EQ(at(side / 4, side / 2)[1], at(side / 4, side / 2)[3]);
}

TEST_F(ShaderFiles, TheSampleDataMapsTheBuiltinShaders)
{
    const std::string dataFolder = NIVEX_SAMPLE_DATA_FOLDER;
    AddBuiltinResourcesPathRemap(*m_Manager, dataFolder);
    // A manager's local ID in mainData is its slot plus one, so slot 0 would be object 1.
    ScriptMapper* loaded = Load<ScriptMapper>(PathJoin(dataFolder, "mainData"), kScriptMapperSlot + 1);
    ASSERT_NE(nullptr, loaded);
    GetGlobalManagerTable().managers[kScriptMapperSlot] = loaded;
    Shader* vertexLit = loaded->FindShader("VertexLit");
    Shader* diffuse = loaded->FindShader("Diffuse");
    ASSERT_NE(nullptr, vertexLit);
    ASSERT_NE(nullptr, diffuse);
    EXPECT_STREQ("VertexLit", vertexLit->GetName());
    EXPECT_STREQ("Diffuse", diffuse->GetName());
    // A leading space in the name asked for makes no difference to the lookup.
    EXPECT_EQ(vertexLit, loaded->FindShader(" VertexLit"));
    // Diffuse falls back to the vertex-lit shader, which it keeps referenced.
    EXPECT_EQ((std::vector<int>{vertexLit->GetInstanceID()}), diffuse->GetIntShader()->GetReferencedShaders());
    // TearDown deletes the objects loaded from files, this mapper among them, so the fixture's own
    // mapper goes back into the slot before that.
    GetGlobalManagerTable().managers[kScriptMapperSlot] = mapper;
}

TEST_F(ShaderFiles, ShadersThatFallBackToEachOtherBothLoadAndDraw)
{
    // Each has an unsupported subshader first, so drawing needs its own
    // second one; the fallback adds the other's.
    const char* const kA = "Shader \"A\" { SubShader { Pass { SetTexture [_D] { constantColor (1,0,0,1) combine "
                           "constant } } } Fallback \"B\" }";
    const char* const kB = "Shader \"B\" { SubShader { Pass { SetTexture [_D] { constantColor (0,0,1,1) combine "
                           "constant } } } Fallback \"A\" }";
    const std::string path = PathJoin(m_Folder, "pair.assets");
    {
        SerializedFileWriter writer;
        Shader* a = MakeShader(kA);
        Shader* b = MakeShader(kB);
        ScriptMapper* written = Object::Produce<ScriptMapper>();
        written->AddShader(*a, "A");
        written->AddShader(*b, "B");
        // The local IDs must agree with those passed to AddObject below, 2 for A and 3 for B. They
        // are mapped before the mapper object is added, because its entries refer to both shaders.
        writer.MapReference(a->GetInstanceID(), 0, 2);
        writer.MapReference(b->GetInstanceID(), 0, 3);
        ASSERT_TRUE(writer.AddObject(1, *written));
        ASSERT_TRUE(writer.AddObject(2, *a));
        ASSERT_TRUE(writer.AddObject(3, *b));
        ASSERT_TRUE(writer.WriteToFile(path));
        DeleteObject(written);
        // The slot is set to the fixture's mapper again, so it cannot be left pointing at the one
        // just deleted.
        GetGlobalManagerTable().managers[kScriptMapperSlot] = mapper;
    }
    ScriptMapper* loadedMapper = Load<ScriptMapper>(path, 1);
    ASSERT_NE(nullptr, loadedMapper);
    // Must happen before A is loaded: a fallback is only a name in the shader's text, and the
    // loaded mapper is what knows "B" as the object in this file.
    GetGlobalManagerTable().managers[kScriptMapperSlot] = loadedMapper;

    testing::internal::CaptureStdout();
    Shader* a = Load<Shader>(path, 2);
    ASSERT_NE(nullptr, a);
    Shader* b = loadedMapper->FindShader("B");
    const std::string console = testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, b);
    // B's nested build did not take over the name A was parsed under.
    EXPECT_STREQ("A", a->GetName());
    EXPECT_STREQ("B", b->GetName());
    EXPECT_TRUE(a->IsSupported());
    EXPECT_TRUE(b->IsSupported());
    // A took B's subshader; B, built while A was, took none of A's.
    EXPECT_EQ(2u, a->GetIntShader()->GetSubShaders().size());
    // A has one subshader of its own and one from B, which makes 2. B stays at its own 1.
    EXPECT_EQ(1u, b->GetIntShader()->GetSubShaders().size());
    EXPECT_EQ((std::vector<int>{b->GetInstanceID()}), a->GetIntShader()->GetReferencedShaders());
    // The reference is recorded even though B gained no subshader from A, so the two shaders refer
    // to each other.
    EXPECT_EQ((std::vector<int>{a->GetInstanceID()}), b->GetIntShader()->GetReferencedShaders());

    Material* onA = MakeMaterial(a);
    Material* onB = MakeMaterial(b);
    ClearScreen();
    ASSERT_NE(nullptr, onA->SetPass(0));
    DrawQuad();
    // A also holds B's blue subshader, so red shows that its own comes first. One step of rounding
    // per channel is allowed.
    EXPECT_TRUE(ColorNear(ColorRGBA32(255, 0, 0, 255), ReadAt(0.5f, 0.5f), 1));
    // Without a second clear, a draw that did nothing would leave A's picture to be read as B's.
    ClearScreen();
    ASSERT_NE(nullptr, onB->SetPass(0));
    DrawQuad();
    EXPECT_TRUE(ColorNear(ColorRGBA32(0, 0, 255, 255), ReadAt(0.5f, 0.5f), 1));
    GetGlobalManagerTable().managers[kScriptMapperSlot] = mapper;
}

TEST_F(ShaderFiles, AMaterialReadBackIsEqualByPropertyName)
{
    // The defaults differ from the values set below, for example _Gloss 0.5 against 2, so a value
    // read back cannot be mistaken for the shader's default. _Bump is never set on the material.
    const char* const kShader = "Shader \"M\" { Properties { _Color (\"c\", Color) = (1,0,0,1) _Gloss (\"g\", "
                                "Float) = 0.5 _MainTex (\"t\", 2D) = \"white\" { } _Bump (\"b\", 2D) = \"bump\" { } "
                                "} SubShader { Pass { } } }";
    const std::string path = PathJoin(m_Folder, "material.assets");
    Shader* shader = MakeShader(kShader);
    Texture2D* texture = MakeSolidTexture(4, 4, ColorRGBA32(1, 2, 3, 4));
    Material* material = MakeMaterial(shader);
    material->SetName("Saved");
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    material->SetFloat(FastPropertyName("_Gloss"), 2);
    material->SetTexture(FastPropertyName("_MainTex"), texture);
    material->SetTextureScale(FastPropertyName("_MainTex"), Vector2f(2, 4));
    {
        SerializedFileWriter writer;
        // The material's references are written as local IDs 2 and 3, the same numbers under which
        // the shader and texture are added.
        writer.MapReference(shader->GetInstanceID(), 0, 2);
        writer.MapReference(texture->GetInstanceID(), 0, 3);
        ASSERT_TRUE(writer.AddObject(1, *material));
        ASSERT_TRUE(writer.AddObject(2, *shader));
        ASSERT_TRUE(writer.AddObject(3, *texture));
        ASSERT_TRUE(writer.WriteToFile(path));
    }

    // The names are interned again in another order before the read.
    Shader::StaticCleanup();
    // The cleanup took down the shader library's state, so it is started again before any name is
    // interned or the file is read.
    Zelvik::InitShaderLibrary();
    FastPropertyName("_Bump");
    // Not a property of the shader, so it takes up a place among the names that was not there when
    // the material was saved.
    FastPropertyName("_Other");
    FastPropertyName("_MainTex");
    Material* read = Load<Material>(path, 1);
    ASSERT_NE(nullptr, read);
    EXPECT_STREQ("Saved", read->GetName());
    ASSERT_NE(nullptr, read->GetShader());
    EXPECT_STREQ("M", read->GetShader()->GetName());
    const NivexPropertySheet& saved = read->GetSavedProperties();
    EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 1), saved.m_Colors.at(FastPropertyName("_Color")));
    EXPECT_EQ(2.0f, saved.m_Floats.at(FastPropertyName("_Gloss")));
    // _MainTex and _Bump both have an entry, although only the first was given a texture.
    EXPECT_EQ(2u, saved.m_TexEnvs.size());
    const NivexTexEnv& env = saved.m_TexEnvs.at(FastPropertyName("_MainTex"));
    EXPECT_EQ(Vector2f(2, 4), env.m_Scale);
    // Dereferencing brings in the texture from the file; its width of 4 then identifies it as the
    // one saved.
    ASSERT_NE(nullptr, env.m_Texture.Dereference());
    EXPECT_EQ(4, env.m_Texture->GetDataWidth());
    // The getters must agree with the saved sheet: 0.25 is the saved red, where the shader's
    // default is 1.
    EXPECT_EQ(0.25f, read->GetColor(FastPropertyName("_Color")).r);
    EXPECT_EQ(Vector2f(2, 4), read->GetTextureScale(FastPropertyName("_MainTex")));

    // The remap walk reports the shader and each texture, rewriting neither
    // the texture map nor (with write-back off) the shader.
    CollectIDs collect;
    ReferenceRemapTransfer remap(collect, true);
    const int textureID = env.m_Texture.GetInstanceID();
    const int shaderID = read->GetShaderPPtr().GetInstanceID();
    read->VirtualTransferRemap(remap);
    // One shader and two texture entries make 3, so the entry of the unset _Bump is reported as
    // well. The shader comes first.
    EXPECT_EQ(3u, collect.ids.size());
    EXPECT_EQ(shaderID, collect.ids[0]);
    // Still the ID from before the walk, not that ID plus 1000 as the functor answered.
    EXPECT_EQ(textureID, saved.m_TexEnvs.at(FastPropertyName("_MainTex")).m_Texture.GetInstanceID());
}

TEST_F(ShaderFiles, MaterialTypeTree)
{
    Material* material = MakeMaterial(MakeShader("Shader \"T\" { SubShader { Pass { } } }"));
    TypeTreeNode root;
    {
        TypeTreeBuilder builder(root, 0, material, sizeof(Material));
        material->VirtualTransferTypeTree(builder);
    }
    // The first node of that name, depth first.
    std::function<const TypeTreeNode*(const TypeTreeNode&, const std::string&)> find =
        [&](const TypeTreeNode& node, const std::string& name) -> const TypeTreeNode* {
        // A node is tested before its children, so a search can return the very node it starts
        // from.
        if (node.m_Name == name)
            return &node;
        for (const TypeTreeNode& child : node.m_Children)
        {
            if (const TypeTreeNode* found = find(child, name))
                return found;
        }
        return nullptr;
    };
    EXPECT_EQ(3, root.m_Version);
    const TypeTreeNode* shader = find(root, "m_Shader");
    const TypeTreeNode* sheet = find(root, "m_SavedProperties");
    const TypeTreeNode* colors = find(root, "m_Colors");
    const TypeTreeNode* scale = find(root, "m_Scale");
    // One check guards all four pointers, which are dereferenced from here on.
    ASSERT_TRUE(shader && sheet && colors && scale);
    EXPECT_EQ("PPtr<Shader>", shader->m_Type);
    EXPECT_EQ(0x2, shader->m_MetaFlag & 0x2);
    EXPECT_EQ("NivexPropertySheet", sheet->m_Type);
    EXPECT_EQ(2, sheet->m_Version);
    // The search starts at m_Colors and not at the root, since another map's pairs could otherwise
    // supply the first "second".
    const TypeTreeNode* color = find(*colors, "second");
    ASSERT_NE(nullptr, color);
    EXPECT_EQ("ColorRGBA", color->m_Type);
    EXPECT_EQ(0x2000, color->m_MetaFlag & 0x2000);
    EXPECT_EQ("Vector2f", scale->m_Type);
    // The scale must lack the bit that the colour carries. Only that bit is compared, so other
    // flags do not affect the result.
    EXPECT_EQ(0, scale->m_MetaFlag & 0x2000);
    const TypeTreeNode* key = find(*colors, "first");
    ASSERT_NE(nullptr, key);
    EXPECT_EQ("FastPropertyName", key->m_Type);
}
