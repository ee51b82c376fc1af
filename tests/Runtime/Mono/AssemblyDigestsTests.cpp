/*
 * Checks the digest list of an assembly folder: writing puts one SHA-256 line per .dll into a file
 * named digests, and checking compares the folder with that list and names the first entry that
 * does not match. Each test starts from a scratch folder without a list, so a test that needs one
 * writes it before it damages anything. Damaged() folds the check's result and the reported name
 * into one string to compare.
 */
#include "Runtime/Mono/AssemblyDigests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
void WriteText(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), path)) << path;
}

std::string ReadText(const std::string& path)
{
    std::string text;
    ReadStringFromFile(text, path);
    return text;
}

// A folder with two assemblies and a file that is none.
class AssemblyDigestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = MakeScratchFolder("assembly-digests");
        ASSERT_FALSE(m_Folder.empty());
        WriteText(PathJoin(m_Folder, "Game.dll"), "abc");
        // 100000 bytes fill 1562 SHA-256 blocks of 64 bytes and leave 32 over, so this digest
        // covers many blocks and a partial last one.
        WriteText(PathJoin(m_Folder, "Engine.dll"), std::string(100000, 'a'));
        WriteText(PathJoin(m_Folder, "Game.dll.mdb"), "symbols");
    }
    void TearDown() override { DeleteFileOrFolderRecursive(m_Folder); }

    std::string Damaged()
    {
        std::string damaged;
        return CheckAssemblyDigests(m_Folder, damaged) ? std::string("(none)") : damaged;
    }

    std::string m_Folder;
};

TEST_F(AssemblyDigestsTest, ListsEveryAssemblyByNameInTheFormShaSumReads)
{
    std::string error;
    ASSERT_TRUE(WriteAssemblyDigests(m_Folder, error)) << error;
    EXPECT_EQ(ReadText(PathJoin(m_Folder, "digests")),
              "6d1cf22d7cc09b085dfc25ee1a1f3ae0265804c607bc2074ad253bcc82fd81ee  Engine.dll\n"
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  Game.dll\n");
    EXPECT_EQ(Damaged(), "(none)");
}

TEST_F(AssemblyDigestsTest, NamesTheFirstFileThatIsDamagedOrMissing)
{
    std::string error;
    ASSERT_TRUE(WriteAssemblyDigests(m_Folder, error)) << error;
    // Same length as "abc", so only the content can give the change away.
    WriteText(PathJoin(m_Folder, "Game.dll"), "abd");
    EXPECT_EQ(Damaged(), "Game.dll");
    WriteText(PathJoin(m_Folder, "Game.dll"), "abc");
    EXPECT_EQ(Damaged(), "(none)");
    ASSERT_EQ(std::remove(PathJoin(m_Folder, "Engine.dll").c_str()), 0);
    EXPECT_EQ(Damaged(), "Engine.dll");
}

TEST_F(AssemblyDigestsTest, AFolderWithoutAListIsNotChecked)
{
    // With no list there is nothing to compare with, so even changed content passes.
    WriteText(PathJoin(m_Folder, "Game.dll"), "anything");
    EXPECT_EQ(Damaged(), "(none)");
}

// The list itself damaged: emptied, a line cut short, a name outside the
// folder.
TEST_F(AssemblyDigestsTest, ADamagedListNamesItself)
{
    const std::string list = PathJoin(m_Folder, "digests");
    // The digest is the right one for "abc", so the second text fails only for its cut last line
    // and the third only for its name.
    for (const std::string& text :
         {std::string(), std::string("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  Game.dll\nba78"),
          std::string("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  ../Game.dll\n")})
    {
        WriteText(list, text);
        EXPECT_EQ(Damaged(), "digests") << text;
    }
}
} // namespace
