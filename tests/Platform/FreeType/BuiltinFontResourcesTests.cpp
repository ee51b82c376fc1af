/*
 * Bakes a font file into a default resources file, then loads it back through the resource manager
 * as the engine does. The fixture supplies a scratch folder, a persistent manager and an emptied
 * builtin resource manager for each test. The first test follows the font to its texture, material
 * and shader; the second checks that a missing font file leaves no output behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/File.h"
#include "Support/PersistentObjects.h"
#include "Support/ShaderAssets.h"
#include "tests/Support/TestWorkingDirectory.h"
#include "tools/FontBaker/FontBaker.h"
#include "tools/lib/DefaultResources.h"
#include "tools/lib/SerializedFileWriter.h"

namespace
{
class BuiltinFontResources : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        const std::string folder = MakeScratchFolder("nivex-builtin-font");
        ASSERT_FALSE(folder.empty());
        m_Folder = folder;
        m_Manager = new PathNamePersistentManager(2);
        GetBuiltinResourceManager().ResetForTests();
    }
    // Undoes the set-up in reverse: the text cache and the resource manager are emptied before the
    // loaded objects go, and the persistent manager is deleted after them.
    void TearDown() override
    {
        TextMeshGenerator2::ClearCache();
        GetBuiltinResourceManager().ResetForTests();
        DeleteLoadedPersistentObjects();
        delete m_Manager;
        DeleteFileOrFolderRecursive(m_Folder);
        ShaderAssetTest::TearDown();
    }

    PathNamePersistentManager* m_Manager = nullptr;
    std::string m_Folder;
};
} // namespace

TEST_F(BuiltinFontResources, TheBakedFontLoadsAsTheDefaultFont)
{
    std::string error;
    ASSERT_TRUE(WriteDefaultResources(m_Folder, [&](SerializedFileWriter& writer) {
        return AddBuiltinFontResources(writer, NIVEX_DEJAVU_SANS, error);
    })) << error;
    // The remap and the registration must both come before the first lookup, which finds the file
    // through them.
    AddBuiltinResourcesPathRemap(*m_Manager, m_Folder);
    GetBuiltinResourceManager().RegisterBuiltinResources();

    // This is only the lookup name; the glyphs come from the font file given to the baker above.
    Font* font = ResourceManager::GetBuiltinResource<Font>("Arial.ttf");
    ASSERT_NE(nullptr, font);
    EXPECT_FALSE(font->IsGridFont());
    EXPECT_TRUE(font->HasCharacter('H'));
    EXPECT_TRUE(font->HasCharacter(0xFF));
    // The baked range ends at 0xFF, so 0x100 is the first character outside it.
    EXPECT_FALSE(font->HasCharacter(0x100));
    EXPECT_EQ(19, font->GetLineSpacing(0));
    Texture2D* texture = dynamic_cast<Texture2D*>(static_cast<Texture*>(font->m_Texture));
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(256, texture->GetDataWidth());
    EXPECT_EQ(kTexFormatAlpha8, texture->GetTextureFormat());
    Material* material = font->m_DefaultMaterial;
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(texture, material->GetTexture(FastPropertyName("_MainTex")));
    EXPECT_TRUE(material->GetShader()->IsSupported());
    // The GUI texts' fallback: the font's shader over the same atlas.
    Material* fallback = ResourceManager::GetBuiltinResource<Material>("Font.mat");
    ASSERT_NE(nullptr, fallback);
    EXPECT_NE(material, fallback);
    EXPECT_EQ(material->GetShader(), fallback->GetShader());
    EXPECT_EQ(texture, fallback->GetTexture(FastPropertyName("_MainTex")));

    UTF16String text = UTF16String::FromUTF8("Nivex 42");
    // A null font makes the generator fall back to the builtin one.
    EXPECT_EQ(font, TextMeshGenerator2::Get(text, nullptr, 0, 0, 16, 0, 0).GetFont()) << "the generator's default";
}

TEST_F(BuiltinFontResources, AnUnreadableFontWritesNothing)
{
    std::string error;
    // The callback's false result must make the whole write fail.
    EXPECT_FALSE(WriteDefaultResources(m_Folder, [&](SerializedFileWriter& writer) {
        return AddBuiltinFontResources(writer, m_Folder + "/missing.ttf", error);
    }));
    // Position 0 means the message starts with this text; the reason after the colon is left open.
    EXPECT_EQ(0u, error.find("cannot read font file '" + m_Folder + "/missing.ttf': ")) << error;
    EXPECT_FALSE(FileExists(m_Folder + "/" + kBuiltinResourcesFileName));
}
