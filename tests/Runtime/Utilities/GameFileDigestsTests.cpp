/*
 * Builds a small data folder on disk, has a list of its files' digests written, reads that list
 * back and asks which files still match it. The fixture makes the folder anew for each test. Most
 * tests then write the list, load it into a `GameFileDigests` and change files behind its back, so
 * the same object must answer from what is on disk at the time of the call. The list has to be
 * written before a file is damaged, or the damaged bytes would be recorded as the right ones.
 * Other tests write broken lists by hand and expect them to be refused.
 */
#include "Runtime/Utilities/GameFileDigests.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
// A failed assertion here leaves only this helper, and the caller goes on with its next line. In
// SetUp it still counts as a fatal failure, so the test body is not run.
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

// Each line is a digest, two spaces, the name from the data folder with forward slashes, and a
// newline. Names are in byte order, so the capital M of Managed comes before level0. Files with
// equal contents share a digest: level0 and Managed/Game.dll both hold "abc". The list does not
// name itself.
const char kListOfAbcAndAs[] =
    "6d1cf22d7cc09b085dfc25ee1a1f3ae0265804c607bc2074ad253bcc82fd81ee  Managed/Engine.dll\n"
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  Managed/Game.dll\n"
    "1ea50a8caf6085042452db60307ec62662e096120714ddac4fbc471c9456b411  Managed/Game.dll.mdb\n"
    "a462d952c3eb557d68e340cfed22d33a7709aa699cfee0256753ada8e8810e09  Managed/mono/config\n"
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  level0\n"
    "6d1cf22d7cc09b085dfc25ee1a1f3ae0265804c607bc2074ad253bcc82fd81ee  mainData\n"
    "a462d952c3eb557d68e340cfed22d33a7709aa699cfee0256753ada8e8810e09  more/deeper/config\n";

// A data folder: two files at its top and one two folders down, two
// assemblies, their debug symbols and a configuration file a folder down in
// its Managed folder.
class GameFileDigestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = MakeScratchFolder("game-file-digests");
        ASSERT_FALSE(m_Folder.empty());
        m_Managed = PathJoin(m_Folder, "Managed");
        ASSERT_TRUE(CreateDirectoryRecursive(m_Managed));
        // The contents written from here on are the ones kListOfAbcAndAs has digests for. Changing
        // a byte of them needs a new digest there.
        WriteText(PathJoin(m_Folder, "mainData"), std::string(100000, 'a'));
        WriteText(PathJoin(m_Folder, "level0"), "abc");
        WriteText(PathJoin(m_Managed, "Game.dll"), "abc");
        WriteText(PathJoin(m_Managed, "Engine.dll"), std::string(100000, 'a'));
        WriteText(PathJoin(m_Managed, "Game.dll.mdb"), "symbols");
        ASSERT_TRUE(CreateDirectoryRecursive(PathJoin(m_Managed, "mono")));
        WriteText(PathJoin(m_Managed, "mono/config"), "<config/>\n");
        ASSERT_TRUE(CreateDirectoryRecursive(PathJoin(m_Folder, "more/deeper")));
        WriteText(PathJoin(m_Folder, "more/deeper/config"), "<config/>\n");
    }

    // The first listed file whose name begins with prefix that is damaged
    // or missing, "" when none.
    static std::string Damaged(const GameFileDigests& digests, const std::string& prefix, bool* missing = nullptr)
    {
        std::string name;
        bool isMissing = false;
        // An empty prefix accepts every name, while "Managed/" accepts Managed/Game.dll and passes
        // over level0. A name shorter than the prefix compares unequal, so it is left out.
        const GameFileDigests::SearchResult result = digests.FindDamagedFile(
            [&](const std::string& listed) { return listed.compare(0, prefix.size(), prefix) == 0; }, name,
            isMissing);
        if (missing != nullptr)
            *missing = isMissing;
        // A find must come with a name and any other result with an empty one, so callers can
        // compare the returned name alone.
        EXPECT_EQ(result == GameFileDigests::kFoundDamaged, !name.empty());
        return name;
    }
    // Runs after a failed test body too, so what a test added to the folder is removed along with
    // it.
    void TearDown() override { DeleteFileOrFolderRecursive(m_Folder); }

    // Takes the digests of the files as they are at the time of the call.
    void WriteList()
    {
        std::string error;
        ASSERT_TRUE(WriteGameFileDigests(m_Folder, m_Managed, PathJoin(m_Managed, "digests"), error)) << error;
    }

    std::string m_Folder;
    // The folder of the assemblies inside m_Folder, and of the list as well. Read is given only
    // m_Folder and finds the list from there.
    std::string m_Managed;
};

TEST_F(GameFileDigestsTest, ListsEveryGameFileFromTheDataFolderInTheFormShaSumReads)
{
    WriteList();
    // Comparing the whole text also checks the order of the lines, the spacing and the last
    // newline.
    EXPECT_EQ(ReadText(PathJoin(m_Managed, "digests")), kListOfAbcAndAs);
    GameFileDigests digests;
    ASSERT_EQ(digests.Read(m_Folder), GameFileDigests::kListRead);
    EXPECT_EQ(digests.Check("mainData"), GameFileDigests::kDigestMatches);
    EXPECT_EQ(digests.Check("Managed/Game.dll"), GameFileDigests::kDigestMatches);
    EXPECT_EQ(digests.Check("Managed/Game.dll.mdb"), GameFileDigests::kDigestMatches);
    EXPECT_EQ(digests.Check("Managed/mono/config"), GameFileDigests::kDigestMatches);
    // The list cannot hold its own digest, so its name is not listed, and the search for unlisted
    // files below must not report it either.
    EXPECT_EQ(digests.Check(kGameFileDigestsPath), GameFileDigests::kNotListed);
    std::string name;
    EXPECT_FALSE(digests.FindUnlistedFile(name)) << name;
    EXPECT_EQ(Damaged(digests, ""), "");
    // Written again over the same files, the list stays as it was.
    WriteList();
    // The first time there was no list in the folder yet. This time there was one, so a writer
    // that failed to skip it would add a line here.
    EXPECT_EQ(ReadText(PathJoin(m_Managed, "digests")), kListOfAbcAndAs);
}

TEST_F(GameFileDigestsTest, NamesTheFirstFileThatIsDamagedMissingOrUnlisted)
{
    WriteList();
    GameFileDigests digests;
    // The list is read once. The checks below see the changed files without another Read.
    ASSERT_EQ(digests.Read(m_Folder), GameFileDigests::kListRead);
    std::string name;
    // Starts as true so that the EXPECT_FALSE below shows it was really set.
    bool missing = true;
    // "abd" is as long as "abc", so only the contents can give the change away.
    WriteText(PathJoin(m_Managed, "Game.dll"), "abd");
    EXPECT_EQ(digests.Check("Managed/Game.dll"), GameFileDigests::kDigestDiffers);
    EXPECT_EQ(Damaged(digests, "Managed/", &missing), "Managed/Game.dll");
    EXPECT_FALSE(missing);
    // With Game.dll whole again, the search can get past it to the next damaged file, mono/config.
    WriteText(PathJoin(m_Managed, "Game.dll"), "abc");
    WriteText(PathJoin(m_Managed, "mono/config"), "<config />\n");
    EXPECT_EQ(Damaged(digests, "Managed/"), "Managed/mono/config");
    WriteText(PathJoin(m_Managed, "mono/config"), "<config/>\n");
    ASSERT_EQ(std::remove(PathJoin(m_Folder, "level0").c_str()), 0);
    // level0 is gone by now, but its name does not begin with "Managed/", so this search does not
    // see it.
    EXPECT_EQ(Damaged(digests, "Managed/"), "");
    EXPECT_EQ(Damaged(digests, "", &missing), "level0");
    EXPECT_TRUE(missing);
    // Unlisted files at every depth, in Managed and beside it.
    for (const char* added : {"level1", "Managed/mono/extra", "Managed/Other.dll", "more/deeper/extra", "new/file"})
    {
        const std::string path = PathJoin(m_Folder, added);
        // Needed for new/file, whose folder does not exist yet.
        ASSERT_TRUE(CreateDirectoryRecursive(PathParentDirectory(path)));
        WriteText(path, "new");
        EXPECT_TRUE(digests.FindUnlistedFile(name)) << added;
        EXPECT_EQ(name, added);
        // Each added file goes before the next comes, so the name found can only be the current
        // one. The folder "new" stays behind empty, which must not count as an unlisted file.
        ASSERT_EQ(std::remove(path.c_str()), 0);
    }
    // An empty folder holds no file.
    ASSERT_TRUE(CreateDirectoryRecursive(PathJoin(m_Managed, "empty")));
    EXPECT_FALSE(digests.FindUnlistedFile(name)) << name;
}

// The check asks before each file whether it is to stop, and stops there.
TEST_F(GameFileDigestsTest, AnInterruptedCheckStopsBeforeTheNextFile)
{
    WriteList();
    GameFileDigests digests;
    ASSERT_EQ(digests.Read(m_Folder), GameFileDigests::kListRead);
    // mainData is sixth in the list, well after the point where the first search below is stopped.
    WriteText(PathJoin(m_Folder, "mainData"), "damaged");
    int asked = 0;
    std::string name;
    bool missing = false;
    // The third question is answered with true, so two files are checked and the search stops
    // before the third, Managed/Game.dll.mdb. It never gets to mainData, and the name stays empty.
    EXPECT_EQ(digests.FindDamagedFile([](const std::string&) { return true; }, name, missing,
                                      [&] { return ++asked == 3; }),
              GameFileDigests::kInterrupted);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(name, "");
    // Never told to stop, the same search goes on to the damaged file.
    EXPECT_EQ(digests.FindDamagedFile([](const std::string&) { return true; }, name, missing, [] { return false; }),
              GameFileDigests::kFoundDamaged);
    EXPECT_EQ(name, "mainData");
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
    // This path begins with the folder's own characters, but an "x" follows where a slash should
    // be. A plain prefix comparison would wrongly accept it.
    EXPECT_EQ(digests.NameOfPath(m_Folder + "x/level0"), "");
    EXPECT_EQ(digests.NameOfPath("/elsewhere/level0"), "");
    // This file is neither listed nor on disk. The name comes from the path alone, and whether it
    // is listed is for Check to say.
    EXPECT_EQ(digests.NameOfPath(PathJoin(m_Folder, "Managed/mono/lib.dll")), "Managed/mono/lib.dll");
    // The path does lead to level0, but one with ".." in it gets no name.
    EXPECT_EQ(digests.NameOfPath(PathJoin(m_Folder, "Managed/../level0")), "");
    EXPECT_EQ(digests.NameOfPath(PathJoin(m_Folder, kGameFileDigestsPath)), "");
}

TEST_F(GameFileDigestsTest, AFolderWithoutAListHasNothingRead)
{
    GameFileDigests digests;
    EXPECT_EQ(digests.Read(m_Folder), GameFileDigests::kNoList);
    EXPECT_FALSE(digests.IsRead());
    // mainData is there, but with no list read there is nothing to compare it with, so the answer
    // is not a mismatch.
    EXPECT_EQ(digests.Check("mainData"), GameFileDigests::kNotListed);
}

// A list whose lines end in CRLF reads as the same list.
TEST_F(GameFileDigestsTest, ReadsCrlfLineEnds)
{
    std::string list = kListOfAbcAndAs;
    // The insertion moves the newline from at to at + 1, so the search goes on from at + 2. In
    // "a\nb" the newline moves from 1 to 2 and the search resumes at 3. Resuming at at + 1 would
    // find the same newline forever.
    for (size_t at = list.find('\n'); at != std::string::npos; at = list.find('\n', at + 2))
        list.insert(at, "\r");
    WriteText(PathJoin(m_Managed, "digests"), list);
    GameFileDigests digests;
    ASSERT_EQ(digests.Read(m_Folder), GameFileDigests::kListRead);
    // A carriage return kept as part of a name would make every listed file look missing here.
    EXPECT_EQ(Damaged(digests, ""), "");
}

// An assembly written after its list, nothing else: scripts rebuilt without
// the data. Another file newer too: a folder copied without its times, or
// changed beside the scripts.
TEST_F(GameFileDigestsTest, TellsScriptsRebuiltAfterTheList)
{
    WriteList();
    GameFileDigests digests;
    ASSERT_EQ(digests.Read(m_Folder), GameFileDigests::kListRead);
    const std::filesystem::path list = PathJoin(m_Managed, "digests");
    // The times below are set from the list's own, whole seconds apart, so the result does not
    // depend on how quickly the files were written or how finely the file system keeps time.
    const auto listTime = std::filesystem::last_write_time(list);
    for (const char* name : {"mainData", "level0", "more/deeper/config", "Managed/Game.dll", "Managed/Engine.dll",
                             "Managed/Game.dll.mdb", "Managed/mono/config"})
        std::filesystem::last_write_time(PathJoin(m_Folder, name), listTime - std::chrono::seconds(5));
    const std::filesystem::path game = PathJoin(m_Managed, "Game.dll");
    EXPECT_FALSE(digests.IsNewerThanList("Managed/Game.dll"));
    EXPECT_FALSE(digests.OnlyScriptsAreNewerThanList()) << "nothing is newer";
    std::filesystem::last_write_time(game, listTime + std::chrono::seconds(5));
    // Debug symbols count as scripts: with both the assembly and its .mdb newer, the answer is
    // still true.
    std::filesystem::last_write_time(PathJoin(m_Managed, "Game.dll.mdb"), listTime + std::chrono::seconds(5));
    EXPECT_TRUE(digests.IsNewerThanList("Managed/Game.dll"));
    EXPECT_TRUE(digests.OnlyScriptsAreNewerThanList());
    for (const char* other : {"level0", "more/deeper/config", "Managed/mono/config"})
    {
        const std::filesystem::path path = PathJoin(m_Folder, other);
        // The older time is put back at the end of each round, so just one file other than the
        // scripts is newer at a time. Managed/mono/config shows that lying in Managed does not
        // make a file a script.
        const auto kept = std::filesystem::last_write_time(path);
        std::filesystem::last_write_time(path, listTime + std::chrono::seconds(1));
        EXPECT_FALSE(digests.OnlyScriptsAreNewerThanList()) << other;
        std::filesystem::last_write_time(path, kept);
    }
}

// The list itself damaged: emptied, a line cut short, a name outside the
// folder, the list naming itself, one file named twice (with one digest or
// two, in either order).
TEST_F(GameFileDigestsTest, ADamagedListIsRefusedWhole)
{
    const std::string list = PathJoin(m_Managed, "digests");
    // Ends in the two spaces that separate digest and name, so a name can be added directly.
    const std::string hex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  ";
    const std::string other = "6d1cf22d7cc09b085dfc25ee1a1f3ae0265804c607bc2074ad253bcc82fd81ee  ";
    // One bad line spoils the list even when the lines before it are good, as in the second text.
    // In the last text the two level0 lines have mainData between them, so comparing neighbours
    // alone would not find the repeat.
    for (const std::string& text :
         {std::string(), hex + "level0\nba78", hex + "../level0\n", hex + "/level0\n", hex + "Managed/../level0\n",
          hex + "Other//level0\n", hex + "Managed/digests\n", hex + "level0\n" + hex + "level0\n",
          hex + "level0\n" + other + "level0\n", other + "level0\n" + hex + "level0\n",
          hex + "level0\n" + other + "mainData\n" + other + "level0\n"})
    {
        WriteText(list, text);
        // A new object for each text, so IsRead cannot be answering for an earlier one.
        GameFileDigests digests;
        EXPECT_EQ(digests.Read(m_Folder), GameFileDigests::kListDamaged) << text;
        EXPECT_FALSE(digests.IsRead());
    }
}
} // namespace

namespace
{
// What is at a name decides the answer, at once: a list that is no
// regular file is unreadable with the reason, one beyond its bound is
// damaged (refused unread); a listed file that is no regular file is
// unreadable with the reason, never read from or waited on, and named by
// the search with it; a file gone is missing, as before.
TEST_F(GameFileDigestsTest, WhatIsAtANameDecidesTheAnswerAtOnce)
{
    WriteList();
    const std::string list = PathJoin(m_Managed, "digests");
    const std::string text = ReadText(list);

    // mkfifo fails when the name is taken, so the file has to go first.
    ASSERT_EQ(unlink(list.c_str()), 0);
    // Opening a FIFO to read normally waits for a writer. There is none here, so a Read that
    // simply opened it would hang the test.
    ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
    GameFileDigests digests;
    EXPECT_EQ(digests.Read(m_Folder), GameFileDigests::kListUnreadable);
    EXPECT_EQ(digests.GetReadFailure(), "it is a FIFO, not a regular file");
    ASSERT_EQ(unlink(list.c_str()), 0);
    WriteText(list, "");
    // One byte over the bound, 33554433 in all, reached without writing that much text.
    std::filesystem::resize_file(list, kMaxGameFileDigestsBytes + 1);
    EXPECT_EQ(digests.Read(m_Folder), GameFileDigests::kListDamaged);
    EXPECT_EQ(digests.GetReadFailure(), "it is larger than 33554432 bytes");
    ASSERT_EQ(unlink(list.c_str()), 0);
    WriteText(list, text);
    // The same object has failed twice by now, and a good list must still load into it.
    ASSERT_EQ(digests.Read(m_Folder), GameFileDigests::kListRead);

    const std::string game = PathJoin(m_Managed, "Game.dll");
    ASSERT_EQ(unlink(game.c_str()), 0);
    ASSERT_EQ(mkfifo(game.c_str(), 0600), 0);
    std::string reason;
    EXPECT_EQ(digests.Check("Managed/Game.dll", &reason), GameFileDigests::kUnreadable);
    EXPECT_EQ(reason, "it is a FIFO, not a regular file");
    std::string name, unreadable;
    // Starts as true, so the search itself has to set it to false: something is at the name,
    // though it cannot be read.
    bool missing = true;
    // The empty braces stand for no stop function. They are passed only to reach the last
    // argument.
    EXPECT_EQ(digests.FindDamagedFile([](const std::string&) { return true; }, name, missing, {}, &unreadable),
              GameFileDigests::kFoundDamaged);
    EXPECT_EQ(name, "Managed/Game.dll");
    EXPECT_FALSE(missing);
    EXPECT_EQ(unreadable, "it is a FIFO, not a regular file");

    ASSERT_EQ(unlink(game.c_str()), 0);
    // Check has no result of its own for a file that is gone and reports a difference. Only the
    // search's missing flag tells the two apart.
    EXPECT_EQ(digests.Check("Managed/Game.dll", &reason), GameFileDigests::kDigestDiffers);
    EXPECT_EQ(Damaged(digests, "Managed/Game.dll", &missing), "Managed/Game.dll");
    EXPECT_TRUE(missing);
}
} // namespace
