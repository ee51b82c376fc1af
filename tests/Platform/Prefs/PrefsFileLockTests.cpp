#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Prefs/FilePrefsStore.h"
#include "Platform/Prefs/PrefsFileLock.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
class PrefsFileLockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = MakeScratchFolder("nivex-prefs-lock");
        ASSERT_FALSE(m_Folder.empty());
        m_Path = PathJoin(m_Folder, "game/prefs");
    }
    void TearDown() override { DeleteFileOrFolderRecursive(m_Folder); }

    std::string m_Folder;
    std::string m_Path;
};

// flock's locks belong to an open file: a second lock of the same file,
// even from this process, is refused while the first is held. The lock is
// on the preferences file itself, made when missing, and every name of it
// reaches it.
TEST_F(PrefsFileLockTest, OneHolderAtATimeByEveryNameAndFreeOnceReleased)
{
    PrefsFileLock first;
    ASSERT_EQ(PrefsFileLock::kTaken, first.Take(m_Path)) << first.GetFailure();
    EXPECT_EQ(m_Path, first.GetLockedPath());
    std::vector<PlayerPrefsFileEntry> entries;
    std::string reason;
    std::string data;
    ASSERT_TRUE(ReadStringFromFile(data, m_Path)) << "the folder and the file were made for it";
    EXPECT_TRUE(ParsePlayerPrefsFile(data, entries, reason)) << reason;
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(FileExists(m_Path + ".lock")) << "no lock file beside it to delete";

    PrefsFileLock second;
    EXPECT_EQ(PrefsFileLock::kHeldElsewhere, second.Take(m_Path));
    const std::string link = PathJoin(m_Folder, "linked-prefs");
    ASSERT_EQ(0, symlink(m_Path.c_str(), link.c_str()));
    EXPECT_EQ(PrefsFileLock::kHeldElsewhere, second.Take(link));
    EXPECT_EQ(m_Path, second.GetLockedPath());
    const std::string hardLink = PathJoin(m_Folder, "hard-linked-prefs");
    ASSERT_EQ(0, ::link(m_Path.c_str(), hardLink.c_str()));
    EXPECT_EQ(PrefsFileLock::kHeldElsewhere, second.Take(hardLink));

    first.Release();
    EXPECT_EQ(PrefsFileLock::kTaken, second.Take(m_Path));
}

// Every save moves the lock onto the file that takes the old one's place,
// before it is there: no moment lets a second holder in. Each row is a
// change made to the folder by hand while the first holder runs; a file
// another player or program put in the place is kept, and the save goes
// beside it.
TEST_F(PrefsFileLockTest, SavesKeepTheLockAndGoBesideAnotherProgramsFile)
{
    struct Row
    {
        const char* what;
        // Done to the folder before the second save.
        std::function<void(const std::string& path, PrefsFileLock& other)> change;
        PrefsFileLock::SaveOutcome outcome;
        // The file's bytes afterwards: the second save's or the stranger's.
        std::string kept;
    };
    const std::string emptyPrefs = SerializePlayerPrefsFile(std::vector<PlayerPrefsFileEntry>());
    const std::vector<Row> rows = {
        {"left alone", [](const std::string&, PrefsFileLock&) {}, PrefsFileLock::kSaved, "second"},
        {"deleted", [](const std::string& path, PrefsFileLock&) { unlink(path.c_str()); }, PrefsFileLock::kSaved,
         "second"},
        {"replaced by another file",
         [](const std::string& path, PrefsFileLock&) {
             WriteBytesToFile("stranger", 8, path + ".other");
             rename((path + ".other").c_str(), path.c_str());
         },
         PrefsFileLock::kSavedBeside, "stranger"},
        {"deleted, then made and held by another holder",
         [](const std::string& path, PrefsFileLock& other) {
             unlink(path.c_str());
             ASSERT_EQ(PrefsFileLock::kTaken, other.Take(path)) << other.GetFailure();
         },
         PrefsFileLock::kSavedBeside, emptyPrefs},
        {"a link at the temporary name",
         [](const std::string& path, PrefsFileLock&) {
             ASSERT_EQ(0, symlink((path + ".precious").c_str(), (path + ".tmp").c_str()));
         },
         PrefsFileLock::kSaved, "second"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        DeleteFileOrFolderRecursive(PathJoin(m_Folder, "game"));
        PrefsFileLock lock;
        ASSERT_EQ(PrefsFileLock::kTaken, lock.Take(m_Path)) << lock.GetFailure();
        ASSERT_TRUE(WriteBytesToFile("precious", 8, m_Path + ".precious"));
        std::string failure;
        ASSERT_EQ(PrefsFileLock::kSaved, lock.Save("first", failure)) << failure;
        PrefsFileLock other;
        EXPECT_EQ(PrefsFileLock::kHeldElsewhere, other.Take(m_Path)) << "after a save";
        row.change(m_Path, other);
        EXPECT_EQ(row.outcome, lock.Save("second", failure)) << failure;
        std::string data;
        ASSERT_TRUE(ReadStringFromFile(data, m_Path));
        EXPECT_EQ(row.kept, data);
        ASSERT_TRUE(ReadStringFromFile(data, m_Path + ".precious"));
        EXPECT_EQ("precious", data) << "a link's target is never written";
        EXPECT_FALSE(FileExists(m_Path + ".tmp"));
        const std::string beside = m_Path + ".unsaved-1";
        EXPECT_EQ(row.outcome == PrefsFileLock::kSavedBeside ? beside : m_Path, lock.GetLockedPath());
        EXPECT_EQ(row.outcome == PrefsFileLock::kSavedBeside, FileExists(beside));
        // Later saves go where the last one went, under the lock.
        ASSERT_EQ(PrefsFileLock::kSaved, lock.Save("third", failure)) << failure;
        ASSERT_TRUE(ReadStringFromFile(data, lock.GetLockedPath()));
        EXPECT_EQ("third", data);
        PrefsFileLock third;
        EXPECT_EQ(PrefsFileLock::kHeldElsewhere, third.Take(lock.GetLockedPath())) << "after the saves";
    }
}

// A save beside a taken name takes the first free number.
TEST_F(PrefsFileLockTest, ASaveBesideTakesTheFirstFreeName)
{
    PrefsFileLock lock;
    ASSERT_EQ(PrefsFileLock::kTaken, lock.Take(m_Path)) << lock.GetFailure();
    ASSERT_TRUE(WriteBytesToFile("kept", 4, m_Path + ".unsaved-1"));
    ASSERT_EQ(0, unlink(m_Path.c_str()));
    PrefsFileLock other;
    ASSERT_EQ(PrefsFileLock::kTaken, other.Take(m_Path)) << other.GetFailure();
    std::string failure;
    EXPECT_EQ(PrefsFileLock::kSavedBeside, lock.Save("mine", failure)) << failure;
    EXPECT_EQ(m_Path + ".unsaved-2", lock.GetLockedPath());
    std::string data;
    ASSERT_TRUE(ReadStringFromFile(data, m_Path + ".unsaved-1"));
    EXPECT_EQ("kept", data);
    ASSERT_TRUE(ReadStringFromFile(data, m_Path + ".unsaved-2"));
    EXPECT_EQ("mine", data);
}

// A file under two names is written in place: both names keep the saves,
// and the lock stays on the one file.
TEST_F(PrefsFileLockTest, AHardLinkedFileKeepsBothNamesThroughSaves)
{
    PrefsFileLock lock;
    ASSERT_EQ(PrefsFileLock::kTaken, lock.Take(m_Path)) << lock.GetFailure();
    const std::string other = PathJoin(m_Folder, "other-name");
    ASSERT_EQ(0, link(m_Path.c_str(), other.c_str()));
    std::string failure;
    ASSERT_EQ(PrefsFileLock::kSaved, lock.Save("a longer first save", failure)) << failure;
    ASSERT_EQ(PrefsFileLock::kSaved, lock.Save("second", failure)) << failure;
    std::string byPath, byOther;
    ASSERT_TRUE(ReadStringFromFile(byPath, m_Path));
    ASSERT_TRUE(ReadStringFromFile(byOther, other));
    EXPECT_EQ("second", byPath);
    EXPECT_EQ("second", byOther);
    EXPECT_FALSE(FileExists(m_Path + ".tmp"));
    PrefsFileLock second;
    EXPECT_EQ(PrefsFileLock::kHeldElsewhere, second.Take(other));
}

TEST_F(PrefsFileLockTest, AFolderInTheFilesPlaceCannotBeLocked)
{
    ASSERT_TRUE(CreatePlayerPrefsFolder(m_Path));
    PrefsFileLock lock;
    EXPECT_EQ(PrefsFileLock::kUnavailable, lock.Take(m_Path));
    EXPECT_EQ("it is a folder", lock.GetFailure());
}

// The kernel drops the lock of a process that dies, however it dies.
TEST_F(PrefsFileLockTest, AKilledHoldersLockIsFreeAtOnce)
{
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        PrefsFileLock held;
        const char taken = held.Take(m_Path) == PrefsFileLock::kTaken ? 'y' : 'n';
        if (write(ready[1], &taken, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char taken = 0;
    ASSERT_EQ(1, read(ready[0], &taken, 1));
    close(ready[0]);
    ASSERT_EQ('y', taken);

    PrefsFileLock lock;
    EXPECT_EQ(PrefsFileLock::kHeldElsewhere, lock.Take(m_Path));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_EQ(PrefsFileLock::kTaken, lock.Take(m_Path)) << lock.GetFailure();
}

TEST_F(PrefsFileLockTest, AFolderThatCannotBeMadeIsReported)
{
    const std::string file = PathJoin(m_Folder, "plain-file");
    ASSERT_TRUE(WriteBytesToFile("x", 1, file));
    PrefsFileLock lock;
    EXPECT_EQ(PrefsFileLock::kNoFolder, lock.Take(PathJoin(file, "prefs")));
    EXPECT_NE(std::string::npos, lock.GetFailure().find(file)) << lock.GetFailure();
}
} // namespace
