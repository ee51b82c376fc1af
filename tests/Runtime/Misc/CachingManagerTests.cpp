// The download cache on a real folder per test: "__info" files, the index,
// the worker's measurement, expiration, locks seen through flock, and the
// names that must never leave a cache folder.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Support/LogCapture.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
// Gives each test its own cache root, one level below the scratch folder. A name that climbs out
// of the root with ".." therefore lands in m_Folder, where a test can look for it and TearDown
// still removes it.
class CachingManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string folder = MakeScratchFolder("nivex-cache");
        ASSERT_FALSE(folder.empty());
        m_Folder = folder;
        m_Root = PathJoin(m_Folder, "Nivex");
        ASSERT_TRUE(CreateDirectory(m_Root));
        SetCacheRoot(m_Root);
        // The manager is shared by the whole process and keeps its index between calls, so an
        // index built for an earlier test's root has to be dropped.
        CachingManagerInstance().ResetIndex();
    }
    void TearDown() override
    {
        // The index goes before the root is cleared and the folder deleted, so no cache from this
        // test is left in the manager for the next one.
        CachingManagerInstance().ResetIndex();
        SetCacheRoot(std::string());
        DeleteFileOrFolder(m_Folder);
    }

    // Takes a path relative to the cache root, creates the folders above it and returns the full
    // path. It bypasses the cache's own writers, which lets tests plant files those would refuse
    // to write.
    std::string Write(const std::string& subPath, const std::string& text)
    {
        std::string path = PathJoin(m_Root, subPath);
        CreateDirectoryRecursive(PathParentDirectory(path));
        EXPECT_TRUE(WriteBytesToFile(text.data(), text.size(), path)) << path;
        return path;
    }
    // The text of a cache's own "__info": the expiration time, a line that must be 1, and the
    // oldest time.
    static std::string Info(long long expiration, long long oldest)
    {
        return std::to_string(expiration) + "\n1\n" + std::to_string(oldest) + "\n";
    }
    // The text of an entry's "__info": -1, the time of last use, the number of file names and then
    // the names, here one.
    static std::string EntryInfo(long long time, const std::string& name)
    {
        return "-1\n" + std::to_string(time) + "\n1\n" + name + "\n";
    }

    std::string m_Folder;
    std::string m_Root;
};

TEST_F(CachingManagerTest, TempFolderNamesReadTheUUIDAsFourLittleEndianWords)
{
    uint8_t uuid[16];
    // Bytes 0 to 15 make the order visible: each group of four is printed last byte first, so 00
    // 01 02 03 becomes "03020100".
    for (int i = 0; i < 16; ++i)
        uuid[i] = uint8_t(i);
    EXPECT_EQ("03020100070605040b0a09080f0e0d0c", FormatTempCacheFolderName(uuid));

    std::string first = CreateTempCacheFolder();
    std::string second = CreateTempCacheFolder();
    EXPECT_TRUE(DirectoryExists(first));
    EXPECT_NE(first, second);
    EXPECT_EQ(PathJoin(m_Root, "Temp"), PathParentDirectory(first));
    // Sixteen bytes printed as two hex digits each make 32 characters.
    EXPECT_EQ(32u, PathLastComponent(first).size());
    EXPECT_EQ("<unsupported>", GetCacheFolderName("http://127.0.0.1/b", 1));
}

TEST_F(CachingManagerTest, SetExpirationDelayIsCappedAndWritesTheInfoFile)
{
    LogCapture log;
    Cache cache;
    ASSERT_TRUE(cache.Open("Mine", false));
    // 20000000 is above the limit, so the delay is cut to 12960000 with a warning instead of being
    // refused.
    cache.SetExpirationDelay(20000000);
    EXPECT_TRUE(log.Contains("Cache expiration may not be higher then 12960000"));
    EXPECT_EQ(12960000, cache.GetExpirationDelay());
    std::string text;
    ASSERT_TRUE(ReadStringFromFile(text, PathJoin(m_Root, "Mine/__info")));
    // The file is written by the setter itself, without a separate save. The third line, the
    // oldest time, is 0 for this cache without entries.
    EXPECT_EQ(std::to_string(unsigned(cache.GetExpirationTime())) + "\n1\n0\n", text);

    // Without this the warning from the capped call would still be in the log and the check for an
    // empty log would fail.
    log.Clear();
    cache.SetExpirationDelay(100);
    EXPECT_EQ(100, cache.GetExpirationDelay());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(CachingManagerTest, TheIndexSkipsTempDeletesExpiredCachesAndKeepsGarbledOnes)
{
    // Taken once, so the times written below can be compared exactly with what the index reads
    // back.
    long long now = time(nullptr);
    Write("Alpha/__info", Info(now + 1000, 0));
    Write("Alpha/bundle@7/data", std::string(1000, 'x'));
    Write("Alpha/bundle@7/__info", EntryInfo(now, "data"));
    // This entry has neither an "@version" suffix nor an "__info"; it still counts as an entry,
    // with version 0 and time 0.
    Write("Alpha/plain/more", std::string(200, 'y'));
    Write("Expired/__info", Info(now - 10, 0));
    Write("Expired/old@1/data", "z");
    // A second line of 0 makes the file invalid: refused whole, the cache stays.
    Write("Garbled/__info", std::to_string(now - 10) + "\n0\n");
    Write("Garbled/kept@2/data", "keep me");
    // A leftover temporary folder under the root. "Temp" is neither listed as a cache nor deleted.
    Write("Temp/03020100070605040b0a09080f0e0d0c/__lock", "");

    LogCapture log;
    const std::vector<Cache*>& index = CachingManagerInstance().GetIndex();
    // Of the four folders, Expired has been deleted and Temp passed over, which leaves Alpha and
    // Garbled in name order.
    ASSERT_EQ(2u, index.size());
    EXPECT_EQ("Alpha", index[0]->GetName());
    EXPECT_EQ("Garbled", index[1]->GetName());
    EXPECT_FALSE(DirectoryExists(PathJoin(m_Root, "Expired")));
    EXPECT_TRUE(FileExists(PathJoin(m_Root, "Garbled/kept@2/data")));
    EXPECT_TRUE(DirectoryExists(PathJoin(m_Root, "Temp")));
    EXPECT_TRUE(log.Contains("The cache information in '" + PathJoin(m_Root, "Garbled/__info") +
                             "' is invalid and is ignored."));

    // Sizes and entries come from the worker's measurement, so they are read only once each cache
    // is ready.
    for (Cache* cache : index)
        cache->WaitUntilReady();
    Cache& alpha = *index[0];
    EXPECT_TRUE(alpha.IsReady());
    // An entry's "__info" counts towards the bytes used, but the cache's own "Alpha/__info" does
    // not.
    EXPECT_EQ(1000 + int64_t(EntryInfo(now, "data").size()) + 200, alpha.GetBytesUsed());
    std::vector<CacheEntry> entries = alpha.GetEntries();
    ASSERT_EQ(2u, entries.size());
    // Oldest first: the entry without info has time 0.
    EXPECT_EQ(PathJoin(m_Root, "Alpha/plain"), entries[0].path);
    EXPECT_EQ(0, entries[0].version);
    EXPECT_EQ(7, entries[1].version);
    EXPECT_EQ(now, entries[1].time);
    // The second call answers the same index.
    EXPECT_EQ(&index, &CachingManagerInstance().GetIndex());
}

TEST_F(CachingManagerTest, AnEntryUnusedForLongerThanTheDelayIsDeletedWhenMeasured)
{
    long long now = time(nullptr);
    // Times are in seconds. This entry is 100 seconds past the default delay of 12960000, the
    // other only 100 seconds old, so just the first is removed during the measurement.
    Write("C/stale@1/__info", EntryInfo(now - 12960000 - 100, "data"));
    Write("C/fresh@2/__info", EntryInfo(now - 100, "data"));
    Cache cache;
    ASSERT_TRUE(cache.Open("C", true));
    cache.WaitUntilReady();
    EXPECT_FALSE(DirectoryExists(PathJoin(m_Root, "C/stale@1")));
    ASSERT_EQ(1u, cache.GetEntries().size());
    // The 2 is read from the folder name "fresh@2"; the info text carries no version.
    EXPECT_EQ(2, cache.GetEntries()[0].version);
}

TEST_F(CachingManagerTest, FreeSpaceDeletesTheOldestUnlockedEntriesAndSkipsLockedOnes)
{
    std::string older = PathJoin(m_Root, "C/older@1");
    std::string newer = PathJoin(m_Root, "C/newer@1");
    std::string newest = PathJoin(m_Root, "C/newest@1");
    Write("C/older@1/data", std::string(100, 'a'));
    Write("C/newer@1/data", std::string(100, 'b'));
    Write("C/newest@1/data", std::string(100, 'c'));
    Cache cache;
    ASSERT_TRUE(cache.Open("C", false));
    // The entries are added from oldest to newest with 100 bytes each, which fills the 300 allowed
    // below exactly, so each request for room has to delete something.
    cache.AddEntry(older, 100);
    cache.AddEntry(newer, 100);
    cache.AddEntry(newest, 100);
    cache.SetBytesAllowed(300);

    // A flock lock belongs to the open file, not to the process, so this second handle keeps the
    // cache out just as another process would.
    File lockHolder;
    ASSERT_TRUE(lockHolder.Open(PathJoin(older, "data"), kFileModeRead));
    ASSERT_TRUE(lockHolder.Lock(LOCK_EX, false));

    // The oldest entry is locked and passed over. Deleting the next brings the use from 300 to
    // 200, which leaves the 100 bytes asked for, so the newest is not touched.
    EXPECT_TRUE(cache.FreeSpace(100));
    EXPECT_TRUE(DirectoryExists(older)) << "locked by another handle";
    EXPECT_FALSE(DirectoryExists(newer));
    EXPECT_TRUE(DirectoryExists(newest)) << "enough room once the older one went";
    EXPECT_EQ(200, cache.GetBytesUsed());

    // Room for 300 needs an empty cache. The newest entry is deleted before the locked one stops
    // the attempt, so a failed call can still have removed entries: the use falls from 200 to 100.
    EXPECT_FALSE(cache.FreeSpace(300)) << "the locked entry cannot go";
    EXPECT_TRUE(DirectoryExists(older));
    EXPECT_EQ(100, cache.GetBytesUsed());

    // Closing the handle releases its lock, and the same request now succeeds.
    lockHolder.Close();
    EXPECT_TRUE(cache.FreeSpace(300));
    EXPECT_FALSE(DirectoryExists(older));
    EXPECT_EQ(0, cache.GetBytesUsed());
}

TEST_F(CachingManagerTest, NamesFromStoredOrDownloadedDataNeverLeaveTheCacheFolder)
{
    LogCapture log;
    // Parent steps, an absolute path, an empty or "." component and a backslash are each refused
    // with an empty string. "a/../../x" shows that a ".." is caught behind a harmless first
    // component too.
    for (const char* subPath : {"../x", "a/../../x", "/etc", "a//b", "./a", "a\\b"})
        EXPECT_EQ("", GetCachePath(subPath, true)) << subPath;
    EXPECT_FALSE(FileExists(PathJoin(m_Folder, "x")));
    EXPECT_EQ(PathJoin(m_Root, "a/b"), GetCachePath("a/b", false));

    Cache cache;
    EXPECT_FALSE(cache.Open("..", false));
    // A cache name must be a single component, so "a/b" is refused here although it is a valid
    // path below the root.
    EXPECT_FALSE(cache.Open("a/b", false));
    // Neither Open succeeded, so there is no cache folder to build a path in.
    EXPECT_EQ("", cache.GetFolder("x", false));

    for (const char* name : {"../evil", "a/b", "a\\b", ".hidden", "", "__info"})
    {
        std::vector<std::string> names(1, name);
        // The writer reports a refusal as zero bytes written.
        EXPECT_EQ(0u, WriteEntryInfo(m_Root, names)) << name;
        // Planted directly, because the reader has to refuse the name on its own and cannot count
        // on the writer having checked it.
        Write("entry/__info", EntryInfo(5, name));
        int time = 0;
        std::vector<std::string> read;
        EXPECT_FALSE(ReadEntryInfo(PathJoin(m_Root, "entry"), time, read)) << name;
    }
    // The zero byte is added as a character because a literal holding it would end there when made
    // into a string. A name such as this would read as "a" to a C function and as something longer
    // to std::string.
    std::string withNul = std::string("-1\n5\n1\na") + '\0' + "b\n";
    Write("entry/__info", withNul);
    int time = 0;
    std::vector<std::string> read;
    EXPECT_FALSE(ReadEntryInfo(PathJoin(m_Root, "entry"), time, read));
}

TEST_F(CachingManagerTest, EntryInfoRoundTripsAndMalformedFilesAreRefused)
{
    std::string folder = PathJoin(m_Root, "entry");
    ASSERT_TRUE(CreateDirectory(folder));
    std::vector<std::string> names = {"BuildPlayer-level", "CustomAssetBundle-1"};
    size_t written = WriteEntryInfo(folder, names);
    EXPECT_GT(written, 0u);
    // The returned size is the length of the file on disk, the figure an entry's account needs.
    EXPECT_EQ(int64_t(written), GetFileLength(PathJoin(folder, "__info")));
    int time = 0;
    std::vector<std::string> read;
    ASSERT_TRUE(ReadEntryInfo(folder, time, read));
    EXPECT_EQ(names, read);
    EXPECT_GT(time, 0);

    LogCapture log;
    // In order: an empty file, a first line that is not -1, a count of 3 with one name, no count
    // at all, a time that is not a number, and a count too large for a 32-bit integer.
    for (const char* text : {"", "1\n5\n1\nname\n", "-1\n5\n3\nonly\n", "-1\n5\n", "-1\nfive\n1\nname\n",
                             "-1\n5\n99999999999\nname\n"})
    {
        Write("entry/__info", text);
        EXPECT_FALSE(ReadEntryInfo(folder, time, read)) << text;
    }
    EXPECT_FALSE(ReadEntryInfo(PathJoin(m_Root, "missing"), time, read));
}
// Something other than the file the cache wrote at an "__info" name (a
// FIFO, a folder, a sparse file far larger than its kind) is refused by
// kind and said with its true reason, never waited on or read whole; the
// cache and its entries stay.
TEST_F(CachingManagerTest, TheCachesSmallFilesAreReadOnlyWhenTheyAreRegularAndWithinTheirBound)
{
    const struct
    {
        const char* name;
        // The functions return void because gtest's ASSERT macros can only be used in such
        // functions.
        void (*make)(const std::string& path);
        // Null for the sparse file, whose message names a limit that differs between the two kinds
        // of "__info".
        const char* reason;
    } rows[] = {
        {"fifo", [](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); },
         "it is a FIFO, not a regular file"},
        {"folder", [](const std::string& path) { ASSERT_TRUE(CreateDirectory(path)); },
         "it is a folder, not a regular file"},
        {"sparse", [](const std::string& path) { ASSERT_EQ(0, truncate(path.c_str(), 3LL << 30)); },
         nullptr},
    };
    for (const auto& row : rows)
    {
        const std::string entry = PathJoin(m_Root, std::string("Cache-") + row.name + "/entry@1");
        ASSERT_TRUE(CreateDirectoryRecursive(entry));
        const std::string cacheInfo = PathJoin(m_Root, std::string("Cache-") + row.name + "/__info");
        const std::string entryInfo = PathJoin(entry, "__info");
        for (const std::string& path : {cacheInfo, entryInfo})
        {
            // truncate does not create a file, so an empty one is written first. Write wants a
            // path below the root, hence the cut of the root and its slash.
            if (std::string(row.name) == "sparse")
                Write(path.substr(m_Root.size() + 1), "");
            row.make(path);
        }
        // Created for each row, after the files are in place, so a message from an earlier row
        // cannot satisfy this row's checks.
        LogCapture log;
        int time = 0;
        std::vector<std::string> names;
        EXPECT_FALSE(ReadEntryInfo(entry, time, names)) << row.name;
        // Measured without waiting for a writer, too.
        EXPECT_GE(GetFileLength(entryInfo), 0) << row.name;
        Cache cache;
        // The result is not checked: what matters is that opening and measuring finish, and that
        // the messages and the entry are there afterwards.
        cache.Open(std::string("Cache-") + row.name, false);
        cache.WaitUntilReady();
        // A FIFO or folder ends its message with a full stop, while the sparse file's goes on with
        // the limit: 1048576 bytes for an entry's info, 4096 for the cache's. At 3 GiB the file
        // exceeds both.
        const std::string reason = row.reason != nullptr ? row.reason : "it is larger than ";
        EXPECT_TRUE(log.Contains("The cache entry information in '" + entryInfo + "' cannot be read and is ignored: " +
                                 reason + (row.reason != nullptr ? "." : "1048576 bytes.")))
            << row.name;
        EXPECT_TRUE(log.Contains("The cache information in '" + cacheInfo + "' cannot be read and is ignored: " +
                                 reason + (row.reason != nullptr ? "." : "4096 bytes.")))
            << row.name;
        EXPECT_TRUE(DirectoryExists(entry)) << row.name << ": the entry stays";
    }
}
} // namespace
