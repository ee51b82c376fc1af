// Streamed bundles written into the download cache and opened from it again
// in the background, on a real cache folder per test: the entry's files and
// "__info", the temporary folder and its lock, the refusals that leave
// nothing behind, and the opening's conflicts and failures.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AsyncCachedNivexWebStream.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/CompressedFileStreamDiskCache.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/NivexWebStream.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"
#include "Support/TextAssetBundles.h"
#include "tools/lib/SerializedFileWriter.h"
#include "tools/lib/StreamedBundleWriter.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
// Nothing is fetched from here: the tests build the download's bytes themselves, and the URL
// serves to find the entry and to name it in messages.
const char kURL[] = "http://127.0.0.1:8/bundles/hero.nivex3d";
const char kBundleFile[] = "CustomAssetBundle-c1";
const char kResourceFile[] = "CustomAssetBundle-c1.resource";

// A table of contents naming the text asset "hero".
std::vector<uint8_t> BundleFile(const std::vector<SerializedExternalRef>& externals = {},
                                int32_t heroFileID = 0)
{
    // heroFileID says which file the "hero" reference points into: 0 is the bundle file itself, 1
    // the first of the externals.
    return TextAssetBundleFile({{"hero", "the cached hero"}}, 0, externals, heroFileID);
}

// Sets up what both directions need: a cache to write entries into and a persistent manager with a
// preload manager to open them through. Operations and bundles that a test opens are remembered
// here, so the test need not clean them up.
class DownloadCacheStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        // The "cached to" line goes to the console.
        SetConsoleGate(nullptr);
        ResetConsoleBindingForTests();
        const std::string folder = MakeScratchFolder("nivex-cache-stream");
        ASSERT_FALSE(folder.empty());
        m_Folder = folder;
        m_Root = PathJoin(m_Folder, "Nivex");
        ASSERT_TRUE(CreateDirectory(m_Root));
        // The root has to be set before the cache is opened, because Open takes only a name and
        // places its folder below the root.
        SetCacheRoot(m_Root);
        m_Cache = new Cache();
        ASSERT_TRUE(m_Cache->Open("Shared", false));
        // The first measurement is finished before a test adds entries, so it cannot run alongside
        // them.
        m_Cache->WaitUntilReady();
        // 64 MiB, far more than any bundle here needs; the tests about a full cache lower it.
        m_Cache->SetBytesAllowed(int64_t(64) << 20);
        // Opening from the cache is given only a URL and a version, so it finds its entry through
        // the current cache.
        CachingManagerInstance().SetCurrentCache(m_Cache);
        m_Manager = new PathNamePersistentManager(2);
        // Drops any preload manager left from an earlier test, so that this test's loads start
        // with a new one.
        ReleasePreloadManager();
    }
    void TearDown() override
    {
        // The loading side goes first, while the persistent manager and the cache it may be using
        // still exist.
        ReleasePreloadManager();
        for (AsyncCachedNivexWebStream* operation : m_Operations)
            operation->Release();
        for (AssetBundle* bundle : m_Bundles)
            Unload(bundle);
        delete m_Manager;
        // The manager's pointer is cleared before the cache it points to is deleted.
        CachingManagerInstance().SetCurrentCache(nullptr);
        delete m_Cache;
        SetCacheRoot(std::string());
        DeleteFileOrFolder(m_Folder);
        // Each test must have released its streams by now, so a forgotten Release fails the test
        // that forgot it.
        EXPECT_EQ(0, NivexWebStream::GetLiveStreamCount());
    }

    // Feeds the whole download in pieces, the last one marked, and waits.
    static NivexWebStream* Decompress(const std::vector<uint8_t>& download, Cache* cache)
    {
        NivexWebHeader header;
        EXPECT_EQ(0, NivexWebStream::ParseHeader(header, download.data(), download.data() + download.size()));
        // The cache may be null, which stands for a player without a current cache. The caller has
        // to Release the stream that is returned.
        NivexWebStream* stream =
            NivexWebStream::Create(header, new CompressedFileStreamDiskCache(cache, kURL, 5));
        // The last piece is the one that reaches the end: 15000 bytes go in as 7000, 7000 and
        // 1000, and only the third call passes true.
        for (size_t at = 0; at < download.size(); at += 7000)
        {
            size_t n = std::min<size_t>(7000, download.size() - at);
            stream->AddData(download.data() + at, n, at + n == download.size());
        }
        stream->WaitAndUpdate();
        return stream;
    }

    // The default version is the 5 that the streams here are stored under; a different one would
    // ask for another version of the bundle.
    AsyncCachedNivexWebStream* OpenFromCache(int version = 5)
    {
        AsyncCachedNivexWebStream* operation = AsyncCachedNivexWebStream::Create(kURL, version);
        // Remembered at once, so that TearDown releases the operation even when it fails.
        m_Operations.push_back(operation);
        // The loading thread's part is waited for first; the update step then completes the
        // operation on the calling thread, after which it must be done.
        PreloadManagerInstance().WaitForAllOperations();
        PreloadManagerInstance().UpdateStep();
        EXPECT_TRUE(operation->IsDone());
        if (AssetBundle* bundle = operation->GetAssetBundle())
            m_Bundles.push_back(bundle);
        return operation;
    }

    void Unload(AssetBundle* bundle)
    {
        m_Bundles.erase(std::remove(m_Bundles.begin(), m_Bundles.end(), bundle), m_Bundles.end());
        UnloadAssetBundleFiles(*bundle, true);
    }

    // The folder name is what GetCacheFolderName gives for these URLs, so all the tests and table
    // rows here share one entry folder.
    std::string EntryFolder() const { return PathJoin(m_Root, "Shared/<unsupported>"); }
    std::set<std::string> TempFolders() const
    {
        std::set<std::string> children;
        ListDirectory(PathJoin(m_Root, "Temp"), children);
        return children;
    }
    // An entry made by hand: "__info" text and the files.
    void WriteEntry(const std::string& info, const std::vector<StreamedBundleFile>& files)
    {
        // A fatal assertion in a helper only leaves the helper; the test goes on and then fails at
        // its own checks. The files need not match the names in the info text, which is how a
        // listed but missing file is made.
        ASSERT_TRUE(CreateDirectoryRecursive(EntryFolder()));
        ASSERT_TRUE(WriteBytesToFile(info.data(), info.size(), PathJoin(EntryFolder(), "__info")));
        for (const StreamedBundleFile& file : files)
            ASSERT_TRUE(
                WriteBytesToFile(file.bytes.data(), file.bytes.size(), PathJoin(EntryFolder(), file.name)));
    }

    std::string m_Folder;
    std::string m_Root;
    Cache* m_Cache = nullptr;
    PathNamePersistentManager* m_Manager = nullptr;
    std::vector<AsyncCachedNivexWebStream*> m_Operations;
    std::vector<AssetBundle*> m_Bundles;
};

TextAsset* Hero(AssetBundle& bundle)
{
    // Asks in capitals for the asset stored as "hero". Null can mean that the path is not in the
    // bundle, that its reference does not resolve, or that the object is no TextAsset.
    AssetBundle::Range range = bundle.FindAssetsByPath("HERO");
    return range.first != range.second ? dynamic_cast<TextAsset*>(range.first->second.asset.Dereference())
                                       : nullptr;
}
} // namespace

TEST_F(DownloadCacheStreamTest, ABundleDecompressesIntoACacheEntryThatOpensInTheBackground)
{
    StreamedBundleWriter writer;
    std::vector<uint8_t> bundleFile = BundleFile();
    // A second serialized file, large enough to span several output pieces.
    SerializedFileWriter resourceWriter;
    TextAsset large(&GetNivexDefaultAllocator(), kCreateObjectDefault);
    // Noise hardly compresses, so the download stays longer than one chunk, which the two-step
    // feeding below depends on.
    std::vector<uint8_t> noise = NoiseBytes(400000, 7);
    large.SetScript(std::string(noise.begin(), noise.end()));
    ASSERT_TRUE(resourceWriter.AddObject(1, large));
    std::vector<uint8_t> resource = resourceWriter.WriteToMemory();
    writer.AddFile(kBundleFile, bundleFile);
    writer.AddFile(kResourceFile, resource);
    StreamedBundleOptions options;
    uint32_t total = uint32_t(writer.BuildDecompressed().size());
    // Level ends are offsets into the decompressed data, and the last one is its full size.
    options.levelEnds = {1000, 5000, total};
    std::vector<uint8_t> download = writer.Write(options);
    ASSERT_GT(download.size(), size_t(NivexWebStream::kChunkSize));

    NivexWebHeader header;
    ASSERT_EQ(0, NivexWebStream::ParseHeader(header, download.data(), download.data() + download.size()));
    NivexWebStream* stream =
        NivexWebStream::Create(header, new CompressedFileStreamDiskCache(m_Cache, kURL, 5));
    // The data goes to files in the temporary folder, so there is no memory stream to ask for.
    ASSERT_EQ(nullptr, stream->GetMemoryStream());
    ASSERT_EQ(1u, TempFolders().size());
    std::string temporary = *TempFolders().begin();
    EXPECT_TRUE(IsFileOrFolderLocked(temporary)) << "the temporary folder's lock is held while it is written";
    // The first chunk is produced: past two level ends, but a disk-cache
    // stream makes no level available before it has finished.
    stream->AddData(download.data(), NivexWebStream::kChunkSize, false);
    // Decompression runs on another thread, so the test polls for up to 200 waits of 0.01 seconds,
    // about two seconds, until the second level's end at 5000 has been passed.
    for (int i = 0; i < 200 && stream->GetFileStream().GetProduced() < 5000; ++i)
        Thread::SleepSeconds(0.01);
    ASSERT_GE(stream->GetFileStream().GetProduced(), 5000u);
    stream->Update();
    EXPECT_EQ(0, stream->GetLevelsAvailable());

    // Capturing starts before the final data is added, because the "cached to" line is printed
    // once the stream has finished.
    testing::internal::CaptureStdout();
    stream->AddData(download.data() + NivexWebStream::kChunkSize,
                    download.size() - NivexWebStream::kChunkSize, true);
    stream->WaitAndUpdate();
    std::string console = testing::internal::GetCapturedStdout();
    ASSERT_EQ(nullptr, stream->GetError());
    EXPECT_EQ(3, stream->GetLevelsAvailable());
    EXPECT_TRUE(stream->IsPlayable());
    EXPECT_NE(std::string::npos, console.find(std::string(kURL) + " cached to " + EntryFolder() + "\n"))
        << console;

    // The entry holds the files, their "__info" and nothing else; the
    // temporary folder is gone into it.
    std::set<std::string> files;
    ASSERT_TRUE(ListDirectory(EntryFolder(), files));
    // The exact set is compared, so a lock file carried over from the temporary folder would fail
    // here.
    EXPECT_EQ((std::set<std::string>{PathJoin(EntryFolder(), "__info"), PathJoin(EntryFolder(), kBundleFile),
                                     PathJoin(EntryFolder(), kResourceFile)}),
              files);
    std::string text;
    // The large file was written in several pieces; comparing it whole catches a piece that is
    // lost, repeated or out of order.
    ASSERT_TRUE(ReadStringFromFile(text, PathJoin(EntryFolder(), kResourceFile)));
    EXPECT_EQ(std::string(resource.begin(), resource.end()), text);
    int time = 0;
    std::vector<std::string> names;
    ASSERT_TRUE(ReadEntryInfo(EntryFolder(), time, names));
    EXPECT_EQ((std::vector<std::string>{kBundleFile, kResourceFile}), names);
    EXPECT_TRUE(TempFolders().empty());
    ASSERT_EQ(1u, m_Cache->GetEntries().size());
    // The account: the files and the "__info" written.
    EXPECT_EQ(int64_t(m_Cache->GetEntries()[0].size), m_Cache->GetBytesUsed());
    // Strictly more than the two files together, because the "__info" is counted as well.
    EXPECT_GT(m_Cache->GetBytesUsed(), int64_t(bundleFile.size() + resource.size()));
    stream->Release();
    EXPECT_TRUE(DirectoryExists(EntryFolder())) << "the entry outlives its stream";

    // Opened from the cache on the loading thread.
    AsyncCachedNivexWebStream* open = OpenFromCache();
    EXPECT_EQ("", open->GetError());
    EXPECT_EQ(1.0f, open->GetProgress());
    AssetBundle* bundle = open->GetAssetBundle();
    ASSERT_NE(nullptr, bundle);
    // The version passed when the stream was created comes back through the opened bundle.
    EXPECT_EQ(5, bundle->GetCachedVersion());
    TextAsset* hero = Hero(*bundle);
    ASSERT_NE(nullptr, hero);
    EXPECT_EQ("the cached hero", hero->GetScript());

    // A second opening while the first bundle holds the files conflicts.
    {
        // The first bundle is still open and its file names are taken, so this attempt gives no
        // bundle, raises the conflict flag and logs the conflict message.
        LogCapture log;
        AsyncCachedNivexWebStream* again = OpenFromCache();
        EXPECT_EQ(nullptr, again->GetAssetBundle());
        EXPECT_TRUE(again->HasFileConflict());
        EXPECT_TRUE(log.Contains(kCachedBundleConflictError));
    }
    // Unloading gives the file names back to the persistent manager; after that the same entry
    // opens again.
    Unload(bundle);
    EXPECT_FALSE(m_Manager->IsFileOpen(kBundleFile));
    AssetBundle* reopened = OpenFromCache()->GetAssetBundle();
    ASSERT_NE(nullptr, reopened);
    EXPECT_NE(nullptr, Hero(*reopened));
}

// Runs each refusal through the whole path from download to release, then checks that neither the
// temporary folder, the entry nor the cache's account keeps a trace of it.
TEST_F(DownloadCacheStreamTest, RefusedBundlesLeaveNoFolderBehind)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> files;
        StreamedBundleOptions options;
        int64_t bytesAllowed;
        bool withCache;
        const char* error;
    };
    StreamedBundleOptions overlapping;
    // Makes the files' ranges in the bundle overlap by ten bytes, although their names are
    // acceptable.
    overlapping.overlapBytes = 10;
    const int64_t kRoomy = int64_t(64) << 20;
    // The names fail as faults of the bundle's directory. A limit of 100 bytes against a file of
    // 3000 and a missing cache both end in the cache-full error.
    std::vector<Case> cases = {
        {"parent path", {"../evil"}, {}, kRoomy, true, kWebStreamDirectoryError},
        {"hidden name", {".evil"}, {}, kRoomy, true, kWebStreamDirectoryError},
        {"the entry's own info file", {"__info"}, {}, kRoomy, true, kWebStreamDirectoryError},
        {"the folder's lock", {"__lock"}, {}, kRoomy, true, kWebStreamDirectoryError},
        {"overlapping files",
         {"CustomAssetBundle-a", "CustomAssetBundle-b"},
         overlapping,
         kRoomy,
         true,
         kWebStreamDirectoryError},
        {"no room in the cache", {"CustomAssetBundle-a"}, {}, 100, true, kCacheFullError},
        {"no current cache", {"CustomAssetBundle-a"}, {}, kRoomy, false, kCacheFullError},
    };
    for (const Case& c : cases)
    {
        StreamedBundleWriter writer;
        for (size_t i = 0; i < c.files.size(); ++i)
            writer.AddFile(c.files[i], NoiseBytes(3000, uint32_t(i)));
        // The rows share one cache, so each sets its own limit and does not inherit that of the
        // row before.
        m_Cache->SetBytesAllowed(c.bytesAllowed);
        // Keeps the stream's console output out of the test's own; the text is dropped, as the
        // error is read from the stream.
        testing::internal::CaptureStdout();
        NivexWebStream* stream = Decompress(writer.Write(c.options), c.withCache ? m_Cache : nullptr);
        testing::internal::GetCapturedStdout();
        EXPECT_STREQ(c.error, stream->GetError()) << c.name;
        EXPECT_EQ(0, stream->GetLevelsAvailable()) << c.name;
        // The stream has to be released before the folders are checked, since its temporary folder
        // exists as long as it does.
        stream->Release();
        EXPECT_TRUE(TempFolders().empty()) << c.name << ": the temporary folder goes with the stream";
        EXPECT_FALSE(DirectoryExists(EntryFolder())) << c.name;
        // Where "../evil" would land if taken from the cache root. Taken from a temporary folder
        // it would land in "Temp", which the check of the temporary folders covers.
        EXPECT_FALSE(FileExists(PathJoin(m_Folder, "evil"))) << c.name;
        EXPECT_TRUE(m_Cache->GetEntries().empty()) << c.name;
    }
}

TEST_F(DownloadCacheStreamTest, AFullCacheDeletesItsOldestUnlockedEntriesToMakeRoom)
{
    std::string old = PathJoin(m_Root, "Shared/old@1");
    ASSERT_TRUE(CreateDirectoryRecursive(old));
    std::vector<uint8_t> filler(20000, 1);
    ASSERT_TRUE(WriteBytesToFile(filler.data(), filler.size(), PathJoin(old, "data")));
    // The folder was made after the cache had been measured, so it has to be added by hand to
    // count and to be a candidate for deletion.
    m_Cache->AddEntry(old, 20000);
    StreamedBundleWriter writer;
    writer.AddFile("CustomAssetBundle-a", NoiseBytes(10000, 1));
    // The 20000 bytes in use and the 10000 to come exceed 25000, while the new entry alone fits,
    // so the old one has to go.
    m_Cache->SetBytesAllowed(25000);
    testing::internal::CaptureStdout();
    NivexWebStream* stream = Decompress(writer.Write(), m_Cache);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, stream->GetError());
    stream->Release();
    EXPECT_FALSE(DirectoryExists(old));
    EXPECT_TRUE(DirectoryExists(EntryFolder()));
    ASSERT_EQ(1u, m_Cache->GetEntries().size());
    EXPECT_EQ(EntryFolder(), m_Cache->GetEntries()[0].path);
}

TEST_F(DownloadCacheStreamTest, OpeningAMissingOrFaultyEntryFailsWithItsMessageAndRegistersNothing)
{
    struct Case
    {
        const char* name;
        std::string info; // empty: no entry at all
        std::vector<StreamedBundleFile> files;
        // "ENTRY" in a message stands for the entry folder's path, which the loop below puts in.
        std::string error;
        // Made at the bundle file's name after the entry is written.
        void (*special)(const std::string& path) = nullptr;
    };
    // The row with two files pairs a good bundle file with 64 bytes that are no serialized file,
    // so the opening fails only after its first file was acceptable. The FIFO, folder and
    // oversized rows write just the info text and let their function create the listed file.
    std::vector<Case> cases = {
        {"no entry", "", {}, std::string("Cannot find cache folder for ") + kURL},
        {"garbled info",
         "-1\nsoon\n1\n" + std::string(kBundleFile) + "\n",
         {},
         "Could not read __info file."},
        {"info naming a parent path",
         "-1\n5\n1\n../" + std::string(kBundleFile) + "\n",
         {},
         "Could not read __info file."},
        {"a file that is not a serialized file",
         "-1\n5\n2\n" + std::string(kBundleFile) + "\n" + kResourceFile + "\n",
         {{kBundleFile, BundleFile()}, {kResourceFile, std::vector<uint8_t>(64, 0xee)}},
         "Cannot load cached AssetBundle."},
        {"a listed file missing",
         "-1\n5\n1\n" + std::string(kBundleFile) + "\n",
         {},
         "Cannot load cached AssetBundle: its file 'ENTRY/" + std::string(kBundleFile) +
             "' cannot be read: No such file or directory."},
        // Not what the cache wrote: refused by kind or size before it is
        // opened (a FIFO once held the load in its open for ever).
        {"a listed file that is a FIFO",
         "-1\n5\n1\n" + std::string(kBundleFile) + "\n",
         {},
         "Cannot load cached AssetBundle: its file 'ENTRY/" + std::string(kBundleFile) +
             "' cannot be read: it is a FIFO, not a regular file.",
         [](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); }},
        {"a listed file that is a folder",
         "-1\n5\n1\n" + std::string(kBundleFile) + "\n",
         {},
         "Cannot load cached AssetBundle: its file 'ENTRY/" + std::string(kBundleFile) +
             "' cannot be read: it is a folder, not a regular file.",
         [](const std::string& path) { ASSERT_TRUE(CreateDirectory(path)); }},
        {"a listed file larger than a download",
         "-1\n5\n1\n" + std::string(kBundleFile) + "\n",
         {},
         "Cannot load cached AssetBundle: its file 'ENTRY/" + std::string(kBundleFile) +
             "' cannot be read: it is larger than 2147483647 bytes.",
         [](const std::string& path) {
             // truncate needs an existing file. 3 GiB is 3221225472 bytes, above the limit of
             // 2147483647, and the file is sparse, so it takes almost no room on disk.
             ASSERT_TRUE(WriteBytesToFile("", 0, path));
             ASSERT_EQ(0, truncate(path.c_str(), 3LL << 30));
         }},
    };
    for (Case& c : cases)
    {
        // Every row uses the same folder, so what the previous row left there would otherwise mix
        // with this one's files.
        DeleteFileOrFolder(EntryFolder());
        if (!c.info.empty())
            WriteEntry(c.info, c.files);
        // Runs after WriteEntry, which creates the folder that the FIFO, folder or file is made
        // in.
        if (c.special != nullptr)
            c.special(PathJoin(EntryFolder(), kBundleFile));
        if (c.error.find("ENTRY") != std::string::npos)
            c.error.replace(c.error.find("ENTRY"), 5, EntryFolder());
        LogCapture log;
        AsyncCachedNivexWebStream* operation = OpenFromCache();
        // The caller sees the same text that goes to the log.
        EXPECT_EQ(c.error, operation->GetError()) << c.name;
        EXPECT_TRUE(log.Contains(c.error)) << c.name;
        EXPECT_EQ(nullptr, operation->GetAssetBundle()) << c.name;
        EXPECT_FALSE(operation->HasFileConflict()) << c.name;
        // A failed opening must not keep the bundle's file name registered, or a later opening of
        // a good entry would meet a conflict.
        EXPECT_FALSE(m_Manager->IsFileOpen(kBundleFile)) << c.name;
    }
}

TEST_F(DownloadCacheStreamTest, CachedFilesReachNoFileOutsideTheDataFolderAndLevelsLoadByName)
{
    LogCapture log;
    std::string outside = PathJoin(m_Folder, "outside");
    {
        SerializedFileWriter writer;
        TextAsset secret(&GetNivexDefaultAllocator(), kCreateObjectDefault);
        ASSERT_TRUE(writer.AddObject(2, secret));
        // A real serialized file is put at the outside path, so the missing hero below comes from
        // the refusal and not from a file that does not exist.
        ASSERT_TRUE(writer.WriteToFile(outside));
    }
    SerializedExternalRef reference;
    reference.pathName = outside;
    // File ID 1 makes "hero" point into the first external, the path outside the data folder.
    WriteEntry("-1\n5\n1\n" + std::string(kBundleFile) + "\n", {{kBundleFile, BundleFile({reference}, 1)}});
    AssetBundle* bundle = OpenFromCache()->GetAssetBundle();
    ASSERT_NE(nullptr, bundle);
    // The bundle itself opens; only the reference that leads outside resolves to null, and the
    // outside file is never registered as open.
    EXPECT_EQ(nullptr, Hero(*bundle));
    EXPECT_FALSE(m_Manager->IsFileOpen(outside));
    EXPECT_TRUE(log.Contains("A downloaded file refers to '" + outside +
                             "', which lies outside the data folder; the reference reads as missing."));
    // Unloaded before its folder is deleted and reused for the level entry.
    Unload(bundle);

    // A streamed-level entry gives an empty bundle that keeps its level loadable.
    DeleteFileOrFolder(EntryFolder());
    SerializedFileWriter level;
    TextAsset marker(&GetNivexDefaultAllocator(), kCreateObjectDefault);
    ASSERT_TRUE(level.AddObject(1, marker));
    // The level is known by what follows "BuildPlayer-" in the file name, here "Arena".
    WriteEntry("-1\n5\n1\nBuildPlayer-Arena\n", {{"BuildPlayer-Arena", level.WriteToMemory()}});
    AssetBundle* levels = OpenFromCache()->GetAssetBundle();
    ASSERT_NE(nullptr, levels);
    EXPECT_TRUE(levels->m_Container.empty());
    EXPECT_TRUE(CanStreamedLevelBeLoaded("Arena"));
    // The level can be loaded only as long as the bundle that brought it is there; unloading the
    // bundle takes the name away again.
    Unload(levels);
    EXPECT_FALSE(CanStreamedLevelBeLoaded("Arena"));
}
