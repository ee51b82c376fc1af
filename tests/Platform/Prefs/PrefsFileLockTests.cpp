#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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
// even from this process, is refused while the first is held.
TEST_F(PrefsFileLockTest, OneHolderAtATimeAndFreeOnceReleased)
{
    PrefsFileLock first;
    ASSERT_EQ(PrefsFileLock::kTaken, first.Take(m_Path)) << first.GetFailure();
    EXPECT_EQ(m_Path + ".lock", first.GetLockPath());
    EXPECT_TRUE(FileExists(m_Path + ".lock")) << "the folder was made for it";
    EXPECT_FALSE(FileExists(m_Path)) << "the preferences themselves are not touched";

    PrefsFileLock second;
    EXPECT_EQ(PrefsFileLock::kHeldElsewhere, second.Take(m_Path));
    // The same file by a link: one file, one lock.
    const std::string link = PathJoin(m_Folder, "linked-prefs");
    ASSERT_EQ(0, symlink(m_Path.c_str(), link.c_str()));
    EXPECT_EQ(PrefsFileLock::kHeldElsewhere, second.Take(link));
    EXPECT_EQ(m_Path + ".lock", second.GetLockPath());

    first.Release();
    EXPECT_EQ(PrefsFileLock::kTaken, second.Take(m_Path));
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
    EXPECT_EQ(PrefsFileLock::kUnavailable, lock.Take(PathJoin(file, "prefs")));
    EXPECT_NE(std::string::npos, lock.GetFailure().find(file)) << lock.GetFailure();
}
} // namespace
