#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <ctime>
#include <fcntl.h>
#include <utility>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Prefs/FilePrefsStore.h"
#include "Platform/Prefs/PrefsFileLock.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Utilities/File.h"
#include "Support/LogCapture.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
// What another program does to a link just before the store reads it.
std::function<void(const std::string& link)> gBeforeReadlink;
} // namespace

extern "C" ssize_t readlink(const char* path, char* buffer, size_t size)
{
    typedef ssize_t (*Readlink)(const char*, char*, size_t);
    static const Readlink next = reinterpret_cast<Readlink>(dlsym(RTLD_NEXT, "readlink"));
    if (auto before = std::move(gBeforeReadlink))
    {
        gBeforeReadlink = nullptr;
        before(path);
    }
    return next(path, buffer, size);
}

namespace
{
// Each test gets its own data folder; "restarting" destroys the store and
// opens a fresh one on the same file, as a new process would.
class FilePrefsStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string folder = MakeScratchFolder("nivex-prefs");
        ASSERT_FALSE(folder.empty());
        m_DataFolder = folder;
        m_Path = GetPlayerPrefsFilePath(m_DataFolder, "Test Game");
        Restart();
    }
    void TearDown() override
    {
        SetPlayerPrefsStore(nullptr);
        m_Store.reset();
        DeleteFileOrFolderRecursive(m_DataFolder);
    }
    bool Restart()
    {
        SetPlayerPrefsStore(nullptr);
        m_Store.reset(new FilePrefsStore());
        const bool intact = m_Store->Open(m_Path);
        SetPlayerPrefsStore(m_Store.get());
        return intact;
    }
    std::string FileContents(const std::string& path)
    {
        std::string data;
        EXPECT_TRUE(ReadStringFromFile(data, path));
        return data;
    }

    std::string m_DataFolder;
    std::string m_Path;
    std::unique_ptr<FilePrefsStore> m_Store;
};

TEST_F(FilePrefsStoreTest, ValuesSurviveARestartAndReadThroughTheirText)
{
    PlayerPrefs::SetFloat("volume", 2.5f);
    PlayerPrefs::SetInt("level", 3);
    PlayerPrefs::SetString("name", "abc");
    const std::string oddKey("odd key \n with\0 bytes", 21);
    PlayerPrefs::SetString(oddKey, "line\nbreak and end 0 0\n");
    PlayerPrefs::Sync();
    EXPECT_FALSE(m_Store->HasUnsavedChanges());
    EXPECT_EQ(m_DataFolder + "/nivex/Test Game/prefs", m_Path);
    EXPECT_TRUE(FileExists(m_Path));

    ASSERT_TRUE(Restart());
    EXPECT_EQ(2, PlayerPrefs::GetInt("volume", 9));
    EXPECT_EQ("2.5", PlayerPrefs::GetString("volume"));
    EXPECT_EQ(2.5f, PlayerPrefs::GetFloat("volume"));
    EXPECT_EQ(3.0f, PlayerPrefs::GetFloat("level", 1.0f));
    EXPECT_TRUE(PlayerPrefs::HasKey("level"));
    EXPECT_EQ(0, PlayerPrefs::GetInt("name", 7));
    EXPECT_EQ("line\nbreak and end 0 0\n", PlayerPrefs::GetString(oddKey));
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));
}

TEST_F(FilePrefsStoreTest, DeleteAllAndDeleteKeyPersist)
{
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::SetInt("c", 3);
    PlayerPrefs::Sync();
    PlayerPrefs::DeleteKey("b");
    PlayerPrefs::Sync();
    ASSERT_TRUE(Restart());
    EXPECT_TRUE(PlayerPrefs::HasKey("a"));
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));

    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    PlayerPrefs::Sync();
    ASSERT_TRUE(Restart());
    for (const char* key : {"a", "b", "c"})
        EXPECT_EQ(-4, PlayerPrefs::GetInt(key, -4)) << key;
}

TEST_F(FilePrefsStoreTest, UnsyncedChangesAreWrittenWhenTheStoreCloses)
{
    PlayerPrefs::SetInt("coins", 12);
    EXPECT_TRUE(m_Store->HasUnsavedChanges());
    ASSERT_TRUE(Restart());
    EXPECT_EQ(12, PlayerPrefs::GetInt("coins"));
    // Setting the same value again is no change.
    PlayerPrefs::SetInt("coins", 12);
    EXPECT_FALSE(m_Store->HasUnsavedChanges());
}

TEST_F(FilePrefsStoreTest, ACrashDuringASaveLosesNothingSavedBefore)
{
    PlayerPrefs::SetInt("progress", 41);
    PlayerPrefs::SetString("checkpoint", "cave");
    PlayerPrefs::Sync();
    const std::string saved = FileContents(m_Path);

    // The process dies half-way through writing the next save: only the
    // temporary file is cut short.
    PlayerPrefs::SetInt("progress", 42);
    m_Store->Synchronize();
    const std::string next = FileContents(m_Path);
    ASSERT_TRUE(WriteBytesToFile(next.data(), next.size() / 2, m_Path + ".nivex-tmp-c7ash0"));
    ASSERT_TRUE(WriteBytesToFile(saved.data(), saved.size(), m_Path));

    LogCapture log;
    ASSERT_TRUE(Restart());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(41, PlayerPrefs::GetInt("progress"));
    EXPECT_EQ("cave", PlayerPrefs::GetString("checkpoint"));
}

TEST_F(FilePrefsStoreTest, ADamagedFileIsReportedKeptAsideAndReplacedByEmptyPreferences)
{
    PlayerPrefs::SetInt("progress", 41);
    PlayerPrefs::SetFloat("volume", 0.5f);
    PlayerPrefs::Sync();
    const std::string saved = FileContents(m_Path);

    // Every truncation, and a changed byte, must be noticed.
    std::vector<std::string> damaged;
    for (size_t length = 0; length < saved.size(); ++length)
        damaged.push_back(saved.substr(0, length));
    std::string flipped = saved;
    flipped[saved.find("41")] = '9';
    damaged.push_back(flipped);
    damaged.push_back(saved + "i 1 1\nx1\n");

    for (size_t i = 0; i < damaged.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "case " << i << " of " << damaged.size());
        ASSERT_TRUE(WriteBytesToFile(damaged[i].data(), damaged[i].size(), m_Path));
        LogCapture log;
        EXPECT_FALSE(Restart());
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_NE(std::string::npos, log.Entries()[0].message.find("is damaged"));
        EXPECT_EQ(kLogTypeError, log.Entries()[0].logType);

        // Kept byte for byte, never deleted; the preferences start empty.
        const std::string aside = m_Store->GetMovedAsidePath();
        EXPECT_EQ(i == 0 ? m_Path + ".corrupt" : m_Path + ".corrupt." + std::to_string(i), aside);
        EXPECT_EQ(damaged[i], FileContents(aside));
        EXPECT_FALSE(FileExists(m_Path));
        EXPECT_FALSE(PlayerPrefs::HasKey("progress"));
        EXPECT_EQ(-1, PlayerPrefs::GetInt("progress", -1));
    }

    // The next save writes a fresh, readable file beside the kept ones.
    PlayerPrefs::SetInt("progress", 1);
    PlayerPrefs::Sync();
    ASSERT_TRUE(Restart());
    EXPECT_EQ(1, PlayerPrefs::GetInt("progress"));
    EXPECT_TRUE(FileExists(m_Path + ".corrupt"));
}

// A file that is there but cannot be read is no damaged file: nothing is
// set aside or saved over it, and the line says so once.
TEST_F(FilePrefsStoreTest, AFileThatCannotBeReadIsLeftAsItIsWithSavingOff)
{
    struct Row
    {
        const char* what;
        bool (*make)(const std::string& path);
        const char* reason;
    };
    const Row rows[] = {
        {"a pipe", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; },
         "it is a named pipe, not a file"},
        {"a folder", [](const std::string& path) { return CreateDirectory(path); }, "it is a folder, not a file"},
        {"a link to /dev/zero", [](const std::string& path) { return symlink("/dev/zero", path.c_str()) == 0; },
         "it is a device, not a file"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        DeleteFileOrFolderRecursive(m_DataFolder + "/nivex");
        ASSERT_TRUE(CreateDirectoryRecursive(m_DataFolder + "/nivex/Test Game"));
        ASSERT_TRUE(row.make(m_Path));
        struct stat before;
        ASSERT_EQ(0, lstat(m_Path.c_str(), &before));
        LogCapture log;
        EXPECT_FALSE(Restart());
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("The player preferences are not saved in this run: the preferences file '" + m_Path +
                      "' could not be read (" + row.reason + "), and it is left as it is.",
                  log.Entries()[0].message);
        PlayerPrefs::SetInt("coins", 3);
        EXPECT_FALSE(m_Store->Synchronize());
        SetPlayerPrefsStore(nullptr);
        m_Store.reset();
        EXPECT_EQ(1u, log.Entries().size()) << "said once";
        struct stat after;
        ASSERT_EQ(0, lstat(m_Path.c_str(), &after));
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(before.st_mode, after.st_mode);
        EXPECT_FALSE(FileExists(m_Path + ".corrupt"));
        EXPECT_TRUE(FindPlayerPrefsTemporaries(m_Path).empty());
        PlayerPrefs::TurnSavingBackOnForTests();
    }
}

// No file larger than the bound is read, by the lock's store or one
// without a lock: it is damaged, left whole where it is, and never saved
// over. A save that would be larger is refused, so that every file a save
// writes reads back; the file keeps the last save.
TEST_F(FilePrefsStoreTest, NoFileLargerThanTheBoundIsReadOrWritten)
{
    PlayerPrefs::SetInt("coins", 3);
    ASSERT_TRUE(m_Store->Synchronize());
    const std::string saved = FileContents(m_Path);
    for (const bool locked : {false, true})
    {
        SCOPED_TRACE(locked ? "locked" : "without a lock");
        ASSERT_EQ(0, truncate(m_Path.c_str(), off_t(3) << 30));
        struct stat before;
        ASSERT_EQ(0, stat(m_Path.c_str(), &before));
        SetPlayerPrefsStore(nullptr);
        m_Store.reset(new FilePrefsStore());
        PrefsFileLock lock;
        if (locked)
        {
            ASSERT_EQ(PrefsFileLock::kTaken, lock.Take(m_Path)) << lock.GetFailure();
            m_Store->SetLock(&lock);
        }
        LogCapture log;
        EXPECT_FALSE(m_Store->Open(m_Path));
        SetPlayerPrefsStore(m_Store.get());
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("The player preferences file '" + m_Path + "' is damaged (it is 3221225472 bytes, more than a "
                  "preferences file can hold (67108864)). It is left as it is, and the preferences start empty "
                  "and will not be saved over it: move it away to start afresh.",
                  log.Entries()[0].message);
        EXPECT_FALSE(PlayerPrefs::HasKey("coins"));
        PlayerPrefs::SetInt("coins", 4);
        EXPECT_FALSE(m_Store->Synchronize());
        SetPlayerPrefsStore(nullptr);
        m_Store.reset();
        struct stat after;
        ASSERT_EQ(0, stat(m_Path.c_str(), &after));
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(before.st_size, after.st_size);
        EXPECT_FALSE(FileExists(m_Path + ".corrupt"));
        ASSERT_EQ(0, truncate(m_Path.c_str(), off_t(saved.size())));
    }

    ASSERT_TRUE(Restart());
    LogCapture log;
    PlayerPrefs::SetString("huge", std::string(kMaxPlayerPrefsFileBytes, 'x'));
    EXPECT_FALSE(m_Store->Synchronize());
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_NE(std::string::npos, log.Entries()[0].message.find("more than a preferences file can hold (67108864)"))
        << log.Entries()[0].message;
    EXPECT_TRUE(m_Store->LastSaveFailed());
    EXPECT_EQ(saved, FileContents(m_Path));
    PlayerPrefs::DeleteKey("huge");
    EXPECT_TRUE(m_Store->Synchronize());
    EXPECT_FALSE(m_Store->LastSaveFailed());
}

// A save into a file of two names goes in place, its data kept complete in
// the temporary file until then: a crash half-way leaves the file damaged,
// and the next start reads the newest temporary file's data. The damaged bytes are
// kept aside, and the lock stays on the file under both names.
TEST_F(FilePrefsStoreTest, ALockedFileDamagedHalfWayThroughAnInPlaceSaveIsReadFromItsTemporaryFile)
{
    // A player: its lock, then its store.
    auto start = [this](PrefsFileLock& lock, bool& intact) {
        SetPlayerPrefsStore(nullptr);
        m_Store.reset();
        ASSERT_EQ(PrefsFileLock::kTaken, lock.Take(m_Path)) << lock.GetFailure();
        m_Store.reset(new FilePrefsStore());
        m_Store->SetLock(&lock);
        intact = m_Store->Open(m_Path);
        SetPlayerPrefsStore(m_Store.get());
    };
    bool intact = false;
    {
        PrefsFileLock lock;
        start(lock, intact);
        ASSERT_TRUE(intact);
        PlayerPrefs::SetInt("progress", 41);
        PlayerPrefs::Sync();
        ASSERT_EQ(0, link(m_Path.c_str(), (m_DataFolder + "/other-name").c_str()));
        PlayerPrefs::SetInt("progress", 42);
        PlayerPrefs::Sync();
        SetPlayerPrefsStore(nullptr);
        m_Store.reset();
    }
    const std::string other = m_DataFolder + "/other-name";
    const std::string next = FileContents(m_Path);
    EXPECT_EQ(next, FileContents(other)) << "saved in place: both names hold it";
    // Left by the run that stopped half-way, beside an older save's.
    const std::string kept = m_Path + ".nivex-tmp-k3pT00";
    const std::string older = m_Path + ".nivex-tmp-o1d3r0";
    const std::string olderData = SerializePlayerPrefsFile({{"progress", 'i', "40"}});
    ASSERT_TRUE(WriteBytesToFile(olderData.data(), olderData.size(), older));
    ASSERT_TRUE(WriteBytesToFile(next.data(), next.size(), kept));
    ASSERT_TRUE(WriteBytesToFile(next.data(), next.size() / 2, m_Path));
    const time_t now = time(nullptr);
    for (const auto& left : {std::make_pair(older, now - 7200), std::make_pair(kept, now - 3600)})
    {
        const struct timespec times[2] = {{left.second, 0}, {left.second, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, left.first.c_str(), times, 0));
    }

    PrefsFileLock lock;
    LogCapture log;
    start(lock, intact);
    EXPECT_FALSE(intact);
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_NE(std::string::npos, log.Entries()[0].message.find("the preferences of its last save, kept complete in '" +
                                                               kept + "', are read instead"))
        << log.Entries()[0].message;
    EXPECT_EQ(42, PlayerPrefs::GetInt("progress"));
    EXPECT_EQ(next.substr(0, next.size() / 2), FileContents(m_Store->GetMovedAsidePath()));
    EXPECT_EQ(next, FileContents(m_Path)) << "written again at once";
    EXPECT_EQ(next, FileContents(other));
    EXPECT_TRUE(FindPlayerPrefsTemporaries(m_Path).empty()) << "the leftovers are gone once saved";
    PrefsFileLock second;
    EXPECT_EQ(PrefsFileLock::kHeldElsewhere, second.Take(other));
}

TEST_F(FilePrefsStoreTest, EntriesOfForeignKindsReadAsMissingAndAreKept)
{
    const std::vector<PlayerPrefsFileEntry> entries = {{"when", 'd', "2011-04-01"}, {"score", 'i', "10"}};
    const std::string data = SerializePlayerPrefsFile(entries);
    ASSERT_TRUE(CreateDirectory(m_DataFolder + "/nivex"));
    ASSERT_TRUE(CreateDirectory(m_DataFolder + "/nivex/Test Game"));
    ASSERT_TRUE(WriteBytesToFile(data.data(), data.size(), m_Path));

    ASSERT_TRUE(Restart());
    EXPECT_FALSE(PlayerPrefs::HasKey("when"));
    EXPECT_EQ(5, PlayerPrefs::GetInt("when", 5));
    EXPECT_EQ("none", PlayerPrefs::GetString("when", "none"));
    EXPECT_EQ(10, PlayerPrefs::GetInt("score"));

    PlayerPrefs::SetInt("score", 11);
    PlayerPrefs::Sync();
    std::vector<PlayerPrefsFileEntry> reread;
    std::string reason;
    ASSERT_TRUE(ParsePlayerPrefsFile(FileContents(m_Path), reread, reason)) << reason;
    ASSERT_EQ(2u, reread.size());
    EXPECT_EQ("when", reread[1].key);
    EXPECT_EQ('d', reread[1].kind);
}

TEST_F(FilePrefsStoreTest, AFailedSaveIsReportedAndKeepsTheChanges)
{
    // A plain file where the application's folder should be.
    ASSERT_TRUE(CreateDirectory(m_DataFolder + "/nivex"));
    ASSERT_TRUE(WriteBytesToFile("x", 1, m_DataFolder + "/nivex/Test Game"));
    LogCapture log;
    PlayerPrefs::SetInt("coins", 3);
    EXPECT_FALSE(m_Store->Synchronize());
    EXPECT_EQ(1u, log.Entries().size());
    EXPECT_TRUE(m_Store->HasUnsavedChanges());
    EXPECT_EQ(3, PlayerPrefs::GetInt("coins"));

    // Once the folder can be made, the same changes are saved.
    ASSERT_EQ(0, DeleteFileOrFolderRecursive(m_DataFolder + "/nivex/Test Game"));
    EXPECT_TRUE(m_Store->Synchronize());
    ASSERT_TRUE(Restart());
    EXPECT_EQ(3, PlayerPrefs::GetInt("coins"));
}

// A file size limit cuts the write short: the line names that write's own
// reason, not what an earlier call (the folder's mkdir) left in errno.
TEST_F(FilePrefsStoreTest, AShortWriteNamesItsOwnReason)
{
    PlayerPrefs::SetString("name", std::string(100000, 'x'));
    struct rlimit before;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
    struct rlimit small = before;
    small.rlim_cur = 1000;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    LogCapture log;
    const bool saved = m_Store->Synchronize();
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_NE(log.Entries()[0].message.find(strerror(EFBIG)), std::string::npos) << log.Entries()[0].message;
    EXPECT_TRUE(FindPlayerPrefsTemporaries(m_Path).empty());
    EXPECT_TRUE(m_Store->Synchronize());
}

// A preferences file the user keeps elsewhere through a link: the save
// writes the link's target, and the link stays.
TEST_F(FilePrefsStoreTest, ALinkedFileIsSavedThroughItsTarget)
{
    const std::string folder = m_Path.substr(0, m_Path.rfind('/'));
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    ASSERT_TRUE(CreateDirectory(m_DataFolder + "/kept"));
    ASSERT_EQ(0, symlink("../../kept/prefs", m_Path.c_str()));
    PlayerPrefs::SetInt("coins", 3);
    ASSERT_TRUE(m_Store->Synchronize());
    struct stat info;
    ASSERT_EQ(0, lstat(m_Path.c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_TRUE(FileExists(m_DataFolder + "/kept/prefs"));
    ASSERT_TRUE(Restart());
    EXPECT_EQ(3, PlayerPrefs::GetInt("coins"));
}

// A link replaced by one with a longer target between the look at it and
// the read of its target: the save names the whole new target, never one
// cut to the old one's length.
TEST_F(FilePrefsStoreTest, ALinkReplacedAsItIsReadNamesItsWholeTarget)
{
    const std::string link = m_DataFolder + "/linked-prefs";
    const std::string longer = m_DataFolder + "/kept/a-much-longer-name-for-the-preferences-file";
    ASSERT_EQ(0, symlink("kept/p", link.c_str()));
    gBeforeReadlink = [&](const std::string& path) {
        ASSERT_EQ(link, path);
        ASSERT_EQ(0, unlink(link.c_str()));
        ASSERT_EQ(0, symlink(longer.c_str(), link.c_str()));
    };
    EXPECT_EQ(longer, PlayerPrefsSavedFilePath(link));
    gBeforeReadlink = nullptr;
}

TEST(PlayerPrefsPathTest, FollowsTheUserDataFolderAndKeepsTheNameInside)
{
    const char* savedData = getenv("XDG_DATA_HOME");
    const char* savedHome = getenv("HOME");
    const std::string dataCopy = savedData != nullptr ? savedData : "";
    const std::string homeCopy = savedHome != nullptr ? savedHome : "";

    setenv("XDG_DATA_HOME", "/data/home", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ("/data/home", GetUserDataFolder());
    // A relative XDG_DATA_HOME is to be ignored.
    setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ("/home/player/.local/share", GetUserDataFolder());
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ("/home/player/.local/share", GetUserDataFolder());

    EXPECT_EQ("/d/nivex/Game/prefs", GetPlayerPrefsFilePath("/d/", "Game"));
    EXPECT_EQ("/d/nivex/_._.._x/prefs", GetPlayerPrefsFilePath("/d", "../../x"));
    EXPECT_EQ("/d/nivex/player/prefs", GetPlayerPrefsFilePath("/d", ""));
    EXPECT_EQ("", GetPlayerPrefsFilePath("", "Game"));

    if (savedData != nullptr)
        setenv("XDG_DATA_HOME", dataCopy.c_str(), 1);
    if (savedHome != nullptr)
        setenv("HOME", homeCopy.c_str(), 1);
    else
        unsetenv("HOME");
}
}
