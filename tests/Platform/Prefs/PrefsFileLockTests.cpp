#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Prefs/FilePrefsStore.h"
#include "Platform/Prefs/PrefsFileLock.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileLock.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
// What another player or program does at a save's exchange of names, just
// before it or just after it (each runs once), and whether the file system
// exchanges names at all (NFS and SMB refuse with EINVAL).
std::function<void(const std::string& temporary, const std::string& file)> gBeforeExchange;
std::function<void(const std::string& temporary, const std::string& file)> gAfterExchange;
bool gExchangeRefused = false;
} // namespace

// The saves' exchange of names, seen by these tests.
extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    typedef int (*Renameat2)(int, const char*, int, const char*, unsigned int);
    static const Renameat2 next = reinterpret_cast<Renameat2>(dlsym(RTLD_NEXT, "renameat2"));
    if ((flags & RENAME_EXCHANGE) == 0)
        return next(fromFolder, from, toFolder, to, flags);
    if (gExchangeRefused)
    {
        errno = EINVAL;
        return -1;
    }
    const std::string temporary(from);
    const std::string file(to);
    if (auto before = std::move(gBeforeExchange))
    {
        gBeforeExchange = nullptr;
        before(temporary, file);
    }
    const int exchanged = next(fromFolder, from, toFolder, to, flags);
    const int error = errno;
    if (auto after = std::move(gAfterExchange))
    {
        gAfterExchange = nullptr;
        after(temporary, file);
    }
    errno = error;
    return exchanged;
}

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
// beside it. The same where the file system exchanges no names.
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
    for (const bool exchange : {true, false})
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.what) + (exchange ? "" : ", no exchange of names"));
        gExchangeRefused = !exchange;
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
        EXPECT_TRUE(FindPlayerPrefsTemporaries(m_Path).empty());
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
    gExchangeRefused = false;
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
    EXPECT_TRUE(FindPlayerPrefsTemporaries(m_Path).empty());
    PrefsFileLock second;
    EXPECT_EQ(PrefsFileLock::kHeldElsewhere, second.Take(other));
}

// Something that is no file at the name is named for what it is, at once:
// a pipe is never waited for, nor a device read.
TEST_F(PrefsFileLockTest, NoFileInTheFilesPlaceIsNamedForWhatItIs)
{
    const struct
    {
        const char* what;
        std::function<bool(const std::string& path)> make;
    } rows[] = {
        {"a folder", [](const std::string& path) { return CreatePlayerPrefsFolder(path); }},
        {"a named pipe", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }},
        {"a device", [](const std::string& path) { return symlink("/dev/zero", path.c_str()) == 0; }},
    };
    ASSERT_TRUE(CreatePlayerPrefsFolder(PathJoin(m_Folder, "game")));
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.make(m_Path));
        PrefsFileLock lock;
        EXPECT_EQ(PrefsFileLock::kNotAFile, lock.Take(m_Path));
        EXPECT_EQ(row.what, lock.GetFailure());
        EXPECT_FALSE(lock.IsHeld());
        DeleteFileOrFolderRecursive(m_Path);
    }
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
// At the moment of a save's exchange of names, another program puts
// something at the save's temporary name, or another holder of the name
// (one that made the file again after it was deleted) saves too. Every
// save ends in the file its holder names, locked by it, and none is told
// saved while its data is elsewhere; what another put in place is kept.
TEST_F(PrefsFileLockTest, SomethingAtTheTemporaryOrAnotherSaveAtTheExchangeLosesNoSave)
{
    typedef std::function<void(const std::string& temporary, const std::string& file)> Act;
    struct Row
    {
        const char* what;
        // Whether the other holder takes the name first (the file deleted).
        bool otherHolder;
        Act before;
        Act after;
        PrefsFileLock::SaveOutcome outcome;
        // The file's bytes afterwards.
        std::string inPlace;
        // Whether something foreign is left at the save's temporary name.
        bool foreignLeft;
    };
    PrefsFileLock other;
    PrefsFileLock::SaveOutcome otherOutcome = PrefsFileLock::kNotSaved;
    const auto takeAway = [](const std::string& temporary) {
        ASSERT_EQ(0, rename(temporary.c_str(), (temporary + ".moved").c_str()));
    };
    const auto otherSaves = [&](const std::string&, const std::string&) {
        std::string failure;
        otherOutcome = other.Save("other's", failure);
        EXPECT_NE(PrefsFileLock::kNotSaved, otherOutcome) << failure;
    };
    const Row rows[] = {
        {"a folder at the temporary's name", false,
         [&](const std::string& temporary, const std::string&) {
             takeAway(temporary);
             ASSERT_EQ(0, mkdir(temporary.c_str(), 0700));
         },
         nullptr, PrefsFileLock::kSavedBesideTemporary, "first", true},
        {"a fifo at the temporary's name", false,
         [&](const std::string& temporary, const std::string&) {
             takeAway(temporary);
             ASSERT_EQ(0, mkfifo(temporary.c_str(), 0600));
         },
         nullptr, PrefsFileLock::kSavedBesideTemporary, "first", true},
        {"a link to a file of the user's at the temporary's name", false,
         [&](const std::string& temporary, const std::string& file) {
             takeAway(temporary);
             ASSERT_EQ(0, symlink((file + ".precious").c_str(), temporary.c_str()));
         },
         nullptr, PrefsFileLock::kSavedBesideTemporary, "first", true},
        {"the other holder saves just before the exchange", true, otherSaves, nullptr, PrefsFileLock::kSavedBeside,
         "other's", false},
        {"the other holder saves just after the exchange", true, nullptr, otherSaves, PrefsFileLock::kSavedBeside,
         "", false},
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
        otherOutcome = PrefsFileLock::kNotSaved;
        if (row.otherHolder)
        {
            ASSERT_EQ(0, unlink(m_Path.c_str()));
            ASSERT_EQ(PrefsFileLock::kTaken, other.Take(m_Path)) << other.GetFailure();
        }
        gBeforeExchange = row.before;
        gAfterExchange = row.after;
        const PrefsFileLock::SaveOutcome outcome = lock.Save("second", failure);
        gBeforeExchange = nullptr;
        gAfterExchange = nullptr;
        EXPECT_EQ(row.outcome, outcome) << failure;

        // Each holder's save is in the file it names, which it holds.
        std::string data;
        ASSERT_TRUE(ReadStringFromFile(data, lock.GetLockedPath()));
        EXPECT_EQ("second", data);
        EXPECT_NE(m_Path, lock.GetLockedPath());
        PrefsFileLock third;
        EXPECT_EQ(PrefsFileLock::kHeldElsewhere, third.Take(lock.GetLockedPath()));
        if (row.otherHolder)
        {
            ASSERT_TRUE(ReadStringFromFile(data, other.GetLockedPath()));
            EXPECT_EQ("other's", data);
            EXPECT_EQ(otherOutcome == PrefsFileLock::kSaved, other.GetLockedPath() == m_Path);
            EXPECT_EQ(PrefsFileLock::kHeldElsewhere, third.Take(other.GetLockedPath()));
            other.Release();
        }
        // What stood in place stands there: the first save, or the other
        // holder's file (its save, or, when that went beside, its first).
        ASSERT_TRUE(ReadStringFromFile(data, m_Path));
        if (!row.inPlace.empty())
        {
            EXPECT_EQ(row.inPlace, data);
        }
        else
        {
            EXPECT_EQ(SerializePlayerPrefsFile(std::vector<PlayerPrefsFileEntry>()), data);
        }
        ASSERT_TRUE(ReadStringFromFile(data, m_Path + ".precious"));
        EXPECT_EQ("precious", data) << "a link's target is never written";
        // Only what another put at the temporary's name is left there.
        struct stat info;
        EXPECT_EQ(row.foreignLeft, lstat(lock.GetTemporaryPath().c_str(), &info) == 0) << lock.GetTemporaryPath();
        EXPECT_TRUE(FindPlayerPrefsTemporaries(m_Path).empty());
    }
}

// A start removes what saves and starts of this program that stopped
// half-way left beside the file, and nothing else: only names of its own
// mark that hold a preferences file's header (or what of it a save killed
// at once wrote, nothing included); no file a running save
// holds, none newer than the start, nothing that is not a plain file. A
// user's "prefs.tmp" and the other names without the mark are theirs, even
// holding preferences.
TEST_F(PrefsFileLockTest, OnlyThisProgramsOwnLeftoversAreRemoved)
{
    PrefsFileLock lock;
    ASSERT_EQ(PrefsFileLock::kTaken, lock.Take(m_Path)) << lock.GetFailure();
    const std::string folder = PathJoin(m_Folder, "game");
    const std::string prefs = SerializePlayerPrefsFile({{"coins", 'i', "3"}});
    const std::string notes = "a user's notes";
    // What a save killed at once leaves: nothing, or part of the header.
    const std::string none;
    const std::string partHeader = prefs.substr(0, 5);
    struct Row
    {
        const char* name;
        // "file", "folder", "link"
        const char* kind;
        const std::string* content;
        bool old;
        bool locked;
        bool removed;
    };
    const Row rows[] = {
        {"prefs.nivex-tmp-a1B2c3", "file", &prefs, true, false, true},
        {"prefs.nivex-new-Zz9yX8", "file", &prefs, true, false, true},
        {"prefs.unsaved-2.nivex-tmp-q1w2e3", "file", &prefs, true, false, true},
        {"prefs.nivex-tmp-3mpty0", "file", &none, true, false, true},
        {"prefs.nivex-tmp-h4lf00", "file", &partHeader, true, false, true},
        {"prefs.tmp", "file", &none, true, false, false},
        {"prefs.tmp", "file", &prefs, true, false, false},
        {"prefs.tmp", "file", &notes, true, false, false},
        {"prefs.tmp-a1B2c3", "file", &prefs, true, false, false},
        {"prefs.new-Zz9yX8", "file", &prefs, true, false, false},
        {"prefs.unsaved-2.tmp", "file", &prefs, true, false, false},
        {"prefs.unsaved-2.tmp-q1w2e3", "file", &prefs, true, false, false},
        {"prefs.nivex-tmp-n0t35x", "file", &notes, true, false, false},
        {"prefs.unsaved-2.nivex-new-q1w2e3", "file", &prefs, true, false, false},
        {"prefs.nivex-tmp-h3ld00", "file", &prefs, true, true, false},
        {"prefs.nivex-tmp-n0w123", "file", &prefs, false, false, false},
        {"prefs.nivex-tmp-f0ld3r", "folder", nullptr, true, false, false},
        {"prefs.nivex-tmp-l1nk00", "link", nullptr, true, false, false},
        {"prefs.nivex-tmp-notes.txt", "file", &prefs, true, false, false},
        {"prefs.nivex-tmp-abc", "file", &prefs, true, false, false},
        {"prefs.unsaved-1", "file", &prefs, true, false, false},
        {"prefs.corrupt", "file", &prefs, true, false, false},
        {"other.nivex-tmp-a1B2c3", "file", &prefs, true, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.name) + (row.content == &notes ? " (notes)" : "") +
                     (row.content == &none ? " (empty)" : ""));
        const std::string path = PathJoin(folder, row.name);
        const std::string kind = row.kind;
        if (kind == "file")
            ASSERT_TRUE(WriteBytesToFile(row.content->data(), row.content->size(), path));
        else if (kind == "folder")
            ASSERT_EQ(0, mkdir(path.c_str(), 0700));
        else
            ASSERT_EQ(0, symlink(m_Path.c_str(), path.c_str()));
        int held = -1;
        if (row.locked)
        {
            held = open(path.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_TRUE(LockWholeFileNow(held));
        }
        if (row.old)
        {
            const struct timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
            ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), hourAgo, AT_SYMLINK_NOFOLLOW));
        }
        lock.RemoveLeftovers();
        struct stat info;
        EXPECT_EQ(row.removed, lstat(path.c_str(), &info) != 0);
        std::string data;
        if (!row.removed && kind == "file" && ReadStringFromFile(data, path))
            EXPECT_EQ(*row.content, data) << "untouched";
        if (held >= 0)
            close(held);
        DeleteFileOrFolderRecursive(path);
    }
    EXPECT_TRUE(FileExists(m_Path));
}

// Every save's temporary file carries the mark, on a holder's save and on
// one beside another program's file: the names a start may remove.
TEST_F(PrefsFileLockTest, SavesMakeTheirTemporaryFilesUnderTheMark)
{
    PrefsFileLock lock;
    ASSERT_EQ(PrefsFileLock::kTaken, lock.Take(m_Path)) << lock.GetFailure();
    std::string failure;
    ASSERT_EQ(PrefsFileLock::kSaved, lock.Save(SerializePlayerPrefsFile({}), failure)) << failure;
    EXPECT_EQ(0u, lock.GetTemporaryPath().find(m_Path + ".nivex-tmp-")) << lock.GetTemporaryPath();
    // Another program's file in place: the save goes to prefs.unsaved-1,
    // and the next one's temporary file is that file's.
    ASSERT_EQ(0, unlink(m_Path.c_str()));
    ASSERT_TRUE(WriteBytesToFile("x", 1, m_Path));
    ASSERT_EQ(PrefsFileLock::kSavedBeside, lock.Save(SerializePlayerPrefsFile({}), failure)) << failure;
    ASSERT_EQ(PrefsFileLock::kSaved, lock.Save(SerializePlayerPrefsFile({}), failure)) << failure;
    EXPECT_EQ(0u, lock.GetTemporaryPath().find(m_Path + ".unsaved-1.nivex-tmp-")) << lock.GetTemporaryPath();
}
} // namespace
