#include "Runtime/Utilities/GameFileDigests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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

const char kListOfAbcAndAs[] =
    "6d1cf22d7cc09b085dfc25ee1a1f3ae0265804c607bc2074ad253bcc82fd81ee  Managed/Engine.dll\n"
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  Managed/Game.dll\n"
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  level0\n"
    "6d1cf22d7cc09b085dfc25ee1a1f3ae0265804c607bc2074ad253bcc82fd81ee  mainData\n";

// A data folder: two files at its top, two assemblies and a file that is
// none in its Managed folder.
class GameFileDigestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = MakeScratchFolder("game-file-digests");
        ASSERT_FALSE(m_Folder.empty());
        m_Managed = PathJoin(m_Folder, "Managed");
        ASSERT_TRUE(CreateDirectoryRecursive(m_Managed));
        WriteText(PathJoin(m_Folder, "mainData"), std::string(100000, 'a'));
        WriteText(PathJoin(m_Folder, "level0"), "abc");
        WriteText(PathJoin(m_Managed, "Game.dll"), "abc");
        WriteText(PathJoin(m_Managed, "Engine.dll"), std::string(100000, 'a'));
        WriteText(PathJoin(m_Managed, "Game.dll.mdb"), "symbols");
    }
    void TearDown() override { DeleteFileOrFolderRecursive(m_Folder); }

    void WriteList()
    {
        std::string error;
        ASSERT_TRUE(WriteGameFileDigests(m_Folder, m_Managed, PathJoin(m_Managed, "digests"), error)) << error;
    }

    std::string m_Folder;
    std::string m_Managed;
};

TEST_F(GameFileDigestsTest, ListsEveryGameFileFromTheDataFolderInTheFormShaSumReads)
{
    WriteList();
    EXPECT_EQ(ReadText(PathJoin(m_Managed, "digests")), kListOfAbcAndAs);
    GameFileDigests digests;
    ASSERT_EQ(digests.Read(m_Folder), GameFileDigests::kListRead);
    EXPECT_EQ(digests.Check("mainData"), GameFileDigests::kDigestMatches);
    EXPECT_EQ(digests.Check("Managed/Game.dll"), GameFileDigests::kDigestMatches);
    EXPECT_EQ(digests.Check("Managed/Game.dll.mdb"), GameFileDigests::kNotListed);
    std::string name;
    EXPECT_FALSE(digests.FindUnlistedFile(name)) << name;
    EXPECT_FALSE(digests.FindDamagedFile("", name)) << name;
    // Written again over the same files, the list stays as it was.
    WriteList();
    EXPECT_EQ(ReadText(PathJoin(m_Managed, "digests")), kListOfAbcAndAs);
}

TEST_F(GameFileDigestsTest, NamesTheFirstFileThatIsDamagedMissingOrUnlisted)
{
    WriteList();
    GameFileDigests digests;
    ASSERT_EQ(digests.Read(m_Folder), GameFileDigests::kListRead);
    std::string name;
    WriteText(PathJoin(m_Managed, "Game.dll"), "abd");
    EXPECT_EQ(digests.Check("Managed/Game.dll"), GameFileDigests::kDigestDiffers);
    EXPECT_TRUE(digests.FindDamagedFile("Managed/", name));
    EXPECT_EQ(name, "Managed/Game.dll");
    WriteText(PathJoin(m_Managed, "Game.dll"), "abc");
    ASSERT_EQ(std::remove(PathJoin(m_Folder, "level0").c_str()), 0);
    EXPECT_FALSE(digests.FindDamagedFile("Managed/", name));
    EXPECT_TRUE(digests.FindDamagedFile("", name));
    EXPECT_EQ(name, "level0");
    WriteText(PathJoin(m_Folder, "level1"), "new");
    EXPECT_TRUE(digests.FindUnlistedFile(name));
    EXPECT_EQ(name, "level1");
}

// Paths as the readers open them: only the folder's own files have names.
TEST_F(GameFileDigestsTest, NamesPathsInsideTheFolderOnly)
{
    WriteList();
    GameFileDigests digests;
    EXPECT_EQ(digests.NameOfPath(PathJoin(m_Folder, "level0")), "") << "nothing read yet";
    ASSERT_EQ(digests.Read(m_Folder), GameFileDigests::kListRead);
    EXPECT_EQ(digests.NameOfPath(PathJoin(m_Folder, "level0")), "level0");
    EXPECT_EQ(digests.NameOfPath(PathJoin(m_Folder, "Managed/Game.dll")), "Managed/Game.dll");
    EXPECT_EQ(digests.NameOfPath(m_Folder + "x/level0"), "");
    EXPECT_EQ(digests.NameOfPath("/elsewhere/level0"), "");
    EXPECT_EQ(digests.NameOfPath(PathJoin(m_Folder, "Managed/mono/lib.dll")), "");
}

TEST_F(GameFileDigestsTest, AFolderWithoutAListHasNothingRead)
{
    GameFileDigests digests;
    EXPECT_EQ(digests.Read(m_Folder), GameFileDigests::kNoList);
    EXPECT_FALSE(digests.IsRead());
    EXPECT_EQ(digests.Check("mainData"), GameFileDigests::kNotListed);
}

// A list whose lines end in CRLF reads as the same list.
TEST_F(GameFileDigestsTest, ReadsCrlfLineEnds)
{
    std::string list = kListOfAbcAndAs;
    for (size_t at = list.find('\n'); at != std::string::npos; at = list.find('\n', at + 2))
        list.insert(at, "\r");
    WriteText(PathJoin(m_Managed, "digests"), list);
    GameFileDigests digests;
    ASSERT_EQ(digests.Read(m_Folder), GameFileDigests::kListRead);
    std::string name;
    EXPECT_FALSE(digests.FindDamagedFile("", name)) << name;
}

// An assembly written after its list: scripts rebuilt without the data.
TEST_F(GameFileDigestsTest, TellsAFileNewerThanTheList)
{
    WriteList();
    GameFileDigests digests;
    ASSERT_EQ(digests.Read(m_Folder), GameFileDigests::kListRead);
    const std::filesystem::path list = PathJoin(m_Managed, "digests");
    const std::filesystem::path game = PathJoin(m_Managed, "Game.dll");
    std::filesystem::last_write_time(game, std::filesystem::last_write_time(list));
    EXPECT_FALSE(digests.IsNewerThanList("Managed/Game.dll"));
    std::filesystem::last_write_time(game, std::filesystem::last_write_time(list) + std::chrono::seconds(5));
    EXPECT_TRUE(digests.IsNewerThanList("Managed/Game.dll"));
}

// The list itself damaged: emptied, a line cut short, a name outside the
// folder, a name in a folder the list does not cover.
TEST_F(GameFileDigestsTest, ADamagedListIsRefusedWhole)
{
    const std::string list = PathJoin(m_Managed, "digests");
    const std::string hex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  ";
    for (const std::string& text : {std::string(), hex + "level0\nba78", hex + "../level0\n", hex + "/level0\n",
                                    hex + "Managed/../level0\n", hex + "Other/level0\n"})
    {
        WriteText(list, text);
        GameFileDigests digests;
        EXPECT_EQ(digests.Read(m_Folder), GameFileDigests::kListDamaged) << text;
        EXPECT_FALSE(digests.IsRead());
    }
}
} // namespace
