// Asset bundles downloaded from the loopback test server: the download feeds
// its streamed bundle while it runs, the bundle's files register with the
// persistent manager, its container answers by name, and faulty bundles are
// refused with their message and leave nothing registered.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "HttpTestServer.h"
#include "Platform/Http/CurlHttpTransport.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Serialize/NivexWebStream.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"
#include "Support/TextAssetBundles.h"
#include "tools/lib/SerializedFileWriter.h"
#include "tools/lib/StreamedBundleWriter.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
// The start of the name matters: the same contents under "SomethingElse" are refused below, and a
// "BuildPlayer-" name is taken as a level. Bundles that share this name cannot be registered at
// the same time, so a test that needs a second one has to unload the first.
const char kBundleFile[] = "CustomAssetBundle-4f1a";

// The first file of a bundle: "hero" (a text asset) and "other" (the main
// asset) in its table of contents.
std::vector<uint8_t> BundleFile(const std::vector<SerializedExternalRef>& externals = {}, int32_t heroFileID = 0)
{
    // The 1 is the zero-based index of the main asset, "other". heroFileID says which file the
    // "hero" entry points into: 0 is the bundle's own file, 1 the first of the externals.
    return TextAssetBundleFile({{"hero", "the hero's text"}, {"other", "other text"}}, 1, externals, heroFileID);
}

std::string AsString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Gives each test its own server and persistent manager, and keeps lists of the downloads and
// bundles still to be let go. A test that destroys a bundle itself must take it off the list
// first, or TearDown would unload it a second time.
class AssetBundleDownload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        InstallCurlHttpTransport();
        // A fatal failure here skips the test body but not TearDown, which copes: both lists are
        // empty and deleting the null manager does nothing.
        ASSERT_TRUE(server.Running());
        m_Manager = new PathNamePersistentManager(2);
    }
    // Undoes the set-up in dependency order. The downloads lose their reference and the running
    // transfers drain first; the bundles then close their files while the manager they are
    // registered with still exists. Only after the manager has gone must the count of live streams
    // fall to zero, which catches a stream kept alive by a forgotten reference.
    void TearDown() override
    {
        for (WWW* download : downloads)
            download->Release();
        PumpDownloadsUntil([] { return GetHttpTransport()->GetActiveTransferCount() == 0; });
        for (AssetBundle* bundle : bundles)
            UnloadAssetBundleFiles(*bundle, true);
        delete m_Manager;
        EXPECT_TRUE(PumpDownloadsUntil([] { return NivexWebStream::GetLiveStreamCount() == 0; }));
    }

    // Serves the bytes under the name and pumps until the download is done. The reference taken
    // here belongs to the fixture and is dropped in TearDown, so the returned pointer stays usable
    // to the end of the test. A timeout is only recorded as a failure: the caller still gets the
    // unfinished download.
    WWW* Download(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        server.Serve(name, AsString(bytes));
        WWW* download = CreatePlatformWWW(server.Url("/files/" + name).c_str(), nullptr, -1,
                                          std::map<std::string, std::string>());
        download->Retain();
        downloads.push_back(download);
        EXPECT_TRUE(PumpDownloadsUntil([download] { return download->IsDone(); }));
        return download;
    }
    // Returns null for a refused bundle. Extracting the same download again gives the same bundle,
    // so it is listed only once; a second entry would make TearDown unload a destroyed object.
    AssetBundle* Extract(WWW* download)
    {
        AssetBundle* bundle = ExtractAssetBundle(*download);
        if (bundle != nullptr && std::find(bundles.begin(), bundles.end(), bundle) == bundles.end())
            bundles.push_back(bundle);
        return bundle;
    }
    // The bundle must have come from Extract and not been unloaded yet, because erasing a pointer
    // that is not in the list is undefined. It leaves the list before the call that destroys it.
    // With all set, the objects loaded from it are destroyed too.
    void Unload(AssetBundle* bundle, bool all)
    {
        bundles.erase(std::find(bundles.begin(), bundles.end(), bundle));
        UnloadAssetBundleFiles(*bundle, all);
    }
    // Wraps one serialized file in a streamed bundle; the name becomes the file's name inside the
    // bundle, not that of the download.
    static std::vector<uint8_t> Bundle(const std::vector<uint8_t>& firstFile, const char* name = kBundleFile)
    {
        StreamedBundleWriter writer;
        writer.AddFile(name, firstFile);
        return writer.Write();
    }

    HttpTestServer server;
    PathNamePersistentManager* m_Manager = nullptr;
    std::vector<WWW*> downloads;
    std::vector<AssetBundle*> bundles;
};

// Goes through the entries filed under the name and returns the first that resolves to a text
// asset. An entry whose reference cannot be resolved is passed over like one of another type, so
// null means either no such name or nothing readable behind it.
TextAsset* FirstText(AssetBundle& bundle, const std::string& name)
{
    AssetBundle::Range range = bundle.FindAssetsByPath(name);
    for (auto i = range.first; i != range.second; ++i)
    {
        if (TextAsset* text = dynamic_cast<TextAsset*>(i->second.asset.Dereference()))
            return text;
    }
    return nullptr;
}
} // namespace

TEST_F(AssetBundleDownload, ABundleLoadsItsAssetsByNameInAnyCase)
{
    WWW* download = Download("hero.nivex3d", Bundle(BundleFile()));
    ASSERT_NE(nullptr, download->GetStream()) << "the download fed a streamed bundle";
    AssetBundle* bundle = Extract(download);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(bundle, Extract(download)) << "the same download answers the same bundle";
    EXPECT_EQ(4, bundle->GetHideFlags());
    EXPECT_TRUE(bundle->IgnoreInUnusedAssetWalk());

    TextAsset* hero = FirstText(*bundle, "HERO");
    ASSERT_NE(nullptr, hero);
    // Equal pointers show that both spellings reach one loaded object rather than two copies.
    EXPECT_EQ(hero, FirstText(*bundle, "hero"));
    EXPECT_EQ("the hero's text", hero->GetScript());
    TextAsset* main = dynamic_cast<TextAsset*>(bundle->m_MainAsset.asset.Dereference());
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(std::string("other"), main->GetName());
    AssetBundle::Range missing = bundle->FindAssetsByPath("nobody");
    EXPECT_EQ(missing.first, missing.second);

    // The ID is read beforehand because the hero pointer dangles once the bundle is unloaded; the
    // lookup by ID is the only valid way to ask afterwards.
    int heroID = hero->GetInstanceID();
    Unload(bundle, true);
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(heroID)) << "Unload(true) destroys what the bundle loaded";
}

TEST_F(AssetBundleDownload, UnloadKeepingObjectsLeavesThemAlive)
{
    AssetBundle* bundle = Extract(Download("keep.nivex3d", Bundle(BundleFile())));
    ASSERT_NE(nullptr, bundle);
    TextAsset* hero = FirstText(*bundle, "hero");
    ASSERT_NE(nullptr, hero);
    int heroID = hero->GetInstanceID();
    const int bundleID = bundle->GetInstanceID();
    Unload(bundle, false);
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(bundleID)) << "the bundle goes either way";
    EXPECT_FALSE(m_Manager->IsFileOpen(kBundleFile));
    TextAsset* kept = dynamic_cast<TextAsset*>(InstanceIDToObjectIfLoaded(heroID));
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ("the hero's text", kept->GetScript());
    // No file backs it any more: it must not be unloaded as if it could be
    // read again.
    EXPECT_FALSE(kept->IsPersistent());
    EXPECT_EQ("", m_Manager->PathForInstanceID(heroID));
    // With its bundle gone nothing in the fixture tracks this object, so the test has to delete
    // it.
    DeleteObject(kept);
}

// A bundle whose files are gone (made at run time without any, here) is
// reported and left alone.
TEST_F(AssetBundleDownload, ABundleWithoutFilesIsReportedAsUnloadedAndStays)
{
    LogCapture log;
    AssetBundle* empty = TakeOrMakeAssetBundle(nullptr, std::vector<std::string>());
    const int emptyID = empty->GetInstanceID();
    UnloadAssetBundleFiles(*empty, true);
    EXPECT_EQ(1u, log.Count("Resource file has already been unloaded."));
    EXPECT_EQ(1u, log.Entries().size());
    EXPECT_EQ(empty, InstanceIDToObjectIfLoaded(emptyID));
    DeleteObject(empty);
}

// Two downloads with different names carry the same inner file. The second is refused while the
// first is registered, yet its data stays usable: after the first unloads, extracting the same
// finished download succeeds without fetching it again.
TEST_F(AssetBundleDownload, ASecondBundleWithTheSameFilesWaitsForTheFirstToUnload)
{
    LogCapture log;
    std::vector<uint8_t> bytes = Bundle(BundleFile());
    AssetBundle* first = Extract(Download("one.nivex3d", bytes));
    ASSERT_NE(nullptr, first);
    server.Serve("two.nivex3d", AsString(bytes));
    // Built by hand instead of through Download because this URL carries a user name and password.
    // The expected message is put together from GetUrl, and the check on it further down shows
    // that the password is not part of what gets logged.
    WWW* second = CreatePlatformWWW(server.WithCredentials("user:secret", "/files/two.nivex3d").c_str(), nullptr,
                                    -1, std::map<std::string, std::string>());
    second->Retain();
    downloads.push_back(second);
    ASSERT_TRUE(PumpDownloadsUntil([second] { return second->IsDone(); }));
    EXPECT_EQ(nullptr, Extract(second));
    std::string message = "The asset bundle '" + std::string(second->GetUrl()) +
                          "' can't be loaded because another asset bundle with the same files are already loaded";
    EXPECT_TRUE(log.Contains(message)) << message;
    EXPECT_EQ(std::string::npos, message.find("secret"));
    Unload(first, true);
    EXPECT_NE(nullptr, Extract(second));
}

TEST_F(AssetBundleDownload, BundlesOfTheWrongKindAreRefusedWithTheirMessage)
{
    LogCapture log;
    // The contents are the same valid file as elsewhere; only the inner name differs, so the name
    // alone causes the refusal.
    EXPECT_EQ(nullptr, Extract(Download("odd.nivex3d", Bundle(BundleFile(), "SomethingElse"))));
    EXPECT_TRUE(log.Contains("The nivex3d file is not a valid asset bundle."));
    log.Clear();
    // Its one level ends past the data: no level completes, so the
    // directory is never read.
    StreamedBundleWriter beyond;
    beyond.AddFile(kBundleFile, BundleFile());
    StreamedBundleOptions options;
    options.levelEnds = {uint32_t(beyond.BuildDecompressed().size() + 1)};
    WWW* unfinished = Download("beyond.nivex3d", beyond.Write(options));
    ASSERT_NE(nullptr, unfinished->GetStream());
    EXPECT_EQ(nullptr, Extract(unfinished));
    EXPECT_EQ(0, unfinished->GetStream()->GetLevelsAvailable());
    EXPECT_TRUE(log.Contains("The nivex3d file is not a valid asset bundle."));
    log.Clear();
    // Bytes that are no bundle at all never get a stream, so this fails earlier than the two cases
    // above and with a different message.
    WWW* plain = Download("plain.txt", std::vector<uint8_t>(100, 'x'));
    EXPECT_EQ(nullptr, plain->GetStream());
    EXPECT_EQ(nullptr, Extract(plain));
    EXPECT_TRUE(log.Contains("Failed to load asset bundle"));
}

// The bundle pairs a good file with a bad one, so registration fails although one of the files is
// fine. The good file must not stay open: the repaired bundle at the end uses the same inner name
// and would be refused as already loaded if anything were left behind.
TEST_F(AssetBundleDownload, AFailedRegistrationLeavesNothingRegisteredAndARetrySucceeds)
{
    LogCapture log;
    StreamedBundleWriter writer;
    writer.AddFile(kBundleFile, BundleFile());
    writer.AddFile(std::string(kBundleFile) + ".zz", std::vector<uint8_t>(64, 0xee));  // not a serialized file
    WWW* broken = Download("broken.nivex3d", writer.Write());
    EXPECT_EQ(nullptr, Extract(broken));
    EXPECT_TRUE(log.Contains("The asset bundle '" + std::string(broken->GetUrl()) +
                             "' can't be loaded because it was not built with the right version or build target."));
    EXPECT_FALSE(m_Manager->IsFileOpen(kBundleFile));
    EXPECT_NE(nullptr, Extract(Download("fixed.nivex3d", Bundle(BundleFile()))));
}

// A level bundle has no table of contents to read, so the bundle object handed back has an empty
// container and is not persistent. It still owns the registered file: the level "Arena", found
// through the file name "BuildPlayer-Arena", can be loaded only until the bundle is unloaded.
TEST_F(AssetBundleDownload, AStreamedLevelBundleGivesAnEmptyBundleHoldingItsFiles)
{
    StreamedBundleWriter writer;
    SerializedFileWriter level;
    TextAsset marker(&GetNivexDefaultAllocator(), kCreateObjectDefault);
    EXPECT_TRUE(level.AddObject(1, marker));
    writer.AddFile("BuildPlayer-Arena", level.WriteToMemory());
    AssetBundle* bundle = Extract(Download("arena.nivex3d", writer.Write()));
    ASSERT_NE(nullptr, bundle);
    EXPECT_TRUE(bundle->m_Container.empty());
    EXPECT_FALSE(bundle->IsPersistent());
    EXPECT_TRUE(m_Manager->IsFileOpen("BuildPlayer-Arena"));
    EXPECT_TRUE(CanStreamedLevelBeLoaded("Arena"));
    std::string levelPath, sharedAssetsPath;
    int levelIndex = 0;
    ASSERT_TRUE(GetLevelFilePaths("Arena", -1, levelPath, sharedAssetsPath, levelIndex));
    EXPECT_EQ("BuildPlayer-Arena", levelPath);
    // The path is derived from the level's name alone; this bundle contains no such file.
    EXPECT_EQ("BuildPlayer-Arena.sharedAssets", sharedAssetsPath);
    Unload(bundle, true);
    EXPECT_FALSE(CanStreamedLevelBeLoaded("Arena")) << "the level goes with its bundle";
}

// The bundle itself is accepted and only the offending reference reads as missing: "hero" comes
// back null while "other", in the same bundle, still loads.
TEST_F(AssetBundleDownload, AReferenceToAFileOutsideTheDataFolderIsNotOpened)
{
    LogCapture log;
    // A real file of objects the reference would reach if it were followed.
    const std::string folder = MakeScratchFolder("nivex-bundle-outside");
    ASSERT_FALSE(folder.empty());
    std::string outside = std::string(folder) + "/outside";
    {
        SerializedFileWriter writer;
        TextAsset secret(&GetNivexDefaultAllocator(), kCreateObjectDefault);
        secret.SetScript("not for bundles");
        ASSERT_TRUE(writer.AddObject(2, secret));
        ASSERT_TRUE(writer.WriteToFile(outside));
    }
    // Two spellings of the same escape: an absolute path, and one that climbs out with "../".
    for (const std::string& path : {outside, std::string("../") + folder + "/outside"})
    {
        SerializedExternalRef reference;
        reference.pathName = path;
        // File ID 1 points the "hero" entry at the reference just made.
        AssetBundle* bundle = Extract(Download("outside.nivex3d", Bundle(BundleFile({reference}, 1))));
        ASSERT_NE(nullptr, bundle);
        EXPECT_EQ(nullptr, FirstText(*bundle, "hero")) << path;
        EXPECT_FALSE(m_Manager->IsFileOpen(path)) << path;
        EXPECT_NE(nullptr, FirstText(*bundle, "other"));
        // Both rounds use the same inner file name, so the first bundle has to go before the
        // second can be extracted.
        Unload(bundle, true);
    }
    EXPECT_TRUE(log.Contains("A downloaded file refers to '" + outside +
                             "', which lies outside the data folder; the reference reads as missing."));
    DeleteFileOrFolderRecursive(folder);
}


// Deleting the bundle object directly, without the unload call, must close its files as well.
TEST_F(AssetBundleDownload, ABundleDestroyedWithoutUnloadClosesItsFiles)
{
    AssetBundle* bundle = Extract(Download("destroyed.nivex3d", Bundle(BundleFile())));
    ASSERT_NE(nullptr, bundle);
    ASSERT_TRUE(m_Manager->IsFileOpen(kBundleFile));
    // Off the list first, since TearDown would otherwise unload a deleted bundle.
    bundles.erase(std::find(bundles.begin(), bundles.end(), bundle));
    DeleteObject(bundle);
    EXPECT_FALSE(m_Manager->IsFileOpen(kBundleFile)) << "no file is left over blocks that went with the stream";
}

// A loading thread holds the persistent manager's stream lock while it asks
// the ID map; a bundle destroyed meanwhile closes its files from inside the
// deletion. Both take the stream lock first, so neither waits on the other
// (ThreadSanitizer reports any second order it sees).
TEST_F(AssetBundleDownload, ABundleDestroyedWhileAnotherThreadLoadsTakesTheLocksInOneOrder)
{
    AssetBundle* bundle = Extract(Download("destroyed-while-loading.nivex3d", Bundle(BundleFile())));
    ASSERT_NE(nullptr, bundle);
    bundles.erase(std::find(bundles.begin(), bundles.end(), bundle));
    // In memory already: each load looks it up and reads nothing.
    TextAsset* live = Object::Produce<TextAsset>();
    // The loader thread reads this variable through a pointer, so it has to outlive the join
    // below.
    const int liveID = live->GetInstanceID();
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    std::thread loader([&] {
        while (!stop.load())
        {
            m_Manager->LoadObjectsThreaded(&liveID, 1);
            started.store(true);
        }
    });
    // Waits for one finished load, so that the deletion happens while the loader is known to be in
    // its loop and not before the thread has started.
    while (!started.load())
        std::this_thread::yield();
    DeleteObject(bundle);
    stop.store(true);
    loader.join();
    EXPECT_FALSE(m_Manager->IsFileOpen(kBundleFile));
    // The object was in memory all along, so the loads must not have queued anything for the main
    // thread to take over.
    EXPECT_FALSE(m_Manager->HasThreadLoadedObjects()) << "nothing was read";
    DeleteObject(live);
}

// An asynchronous load is described by a slice of the bundle's preload table, given by the entry's
// index and size. The test builds a table of contents by hand and compares the list of the
// resulting operation with the slice.
TEST_F(AssetBundleDownload, AnAsynchronousLoadTakesTheEntrysPreloadSliceOrNothing)
{
    // "hero" is the main asset with a slice of two (another object first);
    // "other" has no slice.
    SerializedFileWriter writer;
    TextAsset hero(&GetNivexDefaultAllocator(), kCreateObjectDefault);
    TextAsset other(&GetNivexDefaultAllocator(), kCreateObjectDefault);
    AssetBundle toc(&GetNivexDefaultAllocator(), kCreateObjectDefault);
    // Ties the made-up instance IDs to places in the file being written: file 0 is the file
    // itself, and 2 and 3 are the IDs under which hero and other are added below. The table of
    // contents can then refer to them before they are written.
    writer.MapReference(1000001, 0, 2);
    writer.MapReference(1000003, 0, 3);
    AssetInfo heroInfo;
    heroInfo.asset.SetInstanceID(1000001);
    heroInfo.preloadIndex = 1;
    heroInfo.preloadSize = 2;
    AssetInfo otherInfo;
    otherInfo.asset.SetInstanceID(1000003);
    // The hero's slice starts at index 1 and has two entries, 1000003 and 1000001, so other is
    // loaded before hero. Index 0 also holds hero but lies outside the slice; a load that ignored
    // the index would give the wrong order.
    toc.m_PreloadTable = {PPtr<Object>::FromInstanceID(1000001), PPtr<Object>::FromInstanceID(1000003),
                          PPtr<Object>::FromInstanceID(1000001)};
    toc.m_Container.insert(std::make_pair(std::string("hero"), heroInfo));
    toc.m_Container.insert(std::make_pair(std::string("other"), otherInfo));
    toc.m_MainAsset = heroInfo;
    ASSERT_TRUE(writer.AddObject(1, toc));
    ASSERT_TRUE(writer.AddObject(2, hero));
    ASSERT_TRUE(writer.AddObject(3, other));
    AssetBundle* bundle = Extract(Download("slices.nivex3d", Bundle(writer.WriteToMemory())));
    ASSERT_NE(nullptr, bundle);
    // The IDs written above mean nothing at run time; the manager assigns its own, which are
    // looked up by file and local ID.
    int heroID = m_Manager->InstanceIDForPathAndLocalID(kBundleFile, 2);
    int otherID = m_Manager->InstanceIDForPathAndLocalID(kBundleFile, 3);

    EXPECT_EQ(nullptr, CreateAssetBundleLoad(*bundle, "nobody"));
    EXPECT_EQ(nullptr, CreateAssetBundleLoad(*bundle, "other")) << "an entry without a slice queues nothing";
    for (const char* name : {"", "HERO"})
    {
        PreloadLevelOperation* operation = CreateAssetBundleLoad(*bundle, name);
        ASSERT_NE(nullptr, operation) << "'" << name << "'";
        EXPECT_EQ((std::vector<int>{otherID, heroID}), operation->GetPreloadList()) << "'" << name << "'";
        EXPECT_EQ(int(PreloadLevelOperation::kLoadAssetBundleObjects), operation->GetMode());
        operation->Release();
    }
    ReleasePreloadManager();
    // Resolving the entry loads hero, which sets up the case checked next.
    ASSERT_NE(nullptr, FirstText(*bundle, "hero"));
    EXPECT_EQ(nullptr, CreateAssetBundleLoad(*bundle, "hero")) << "an asset already loaded queues nothing";
}

// Follows one slow download through two stages: part of the data is decompressed while the
// transfer still runs, then the rest is waited for after it ends. In between, a new priority set
// on the download must reach the stream's thread.
TEST_F(AssetBundleDownload, ARunningDownloadFeedsItsStreamAndBlockUntilDoneWaitsForTheDecompression)
{
    // Bytes that do not compress, so that the download spans several chunks.
    StreamedBundleWriter writer;
    writer.AddFile("CustomAssetBundle-noise", NoiseBytes(600000, 5));
    std::vector<uint8_t> bytes = writer.Write();
    // Guards the premise: if the bundle fitted into a chunk or so, the download could be over
    // before any decompression is seen.
    ASSERT_GT(bytes.size(), size_t(3 * NivexWebStream::kChunkSize));
    server.Serve("noise.nivex3d", AsString(bytes));
    WWW* download = CreatePlatformWWW(server.Url("/slowfiles/noise.nivex3d").c_str(), nullptr, -1,
                                      std::map<std::string, std::string>());
    download->Retain();
    downloads.push_back(download);
    // Also stops when the download ends, so that one which never feeds a stream fails at the check
    // below instead of pumping until the timeout.
    ASSERT_TRUE(PumpDownloadsUntil([download] {
        return download->IsDone() ||
               (download->GetStream() != nullptr && download->GetStream()->GetCompressedBytesConsumed() > 0);
    }));
    ASSERT_FALSE(download->IsDone()) << "the first chunk is decompressed while the download still runs";
    EXPECT_EQ(WWW::kDefaultThreadPriority, download->GetStream()->GetThreadPriority());
    download->SetThreadPriority(kLowPriority);
    EXPECT_EQ(int(kLowPriority), download->GetStream()->GetThreadPriority()) << "the stream's thread follows";
    // The transfer cannot be waited for; once it is done, BlockUntilDone
    // waits for the stream's thread to decompress the rest.
    ASSERT_TRUE(PumpDownloadsUntil([download] { return download->IsDone(); }));
    download->BlockUntilDone();
    NivexWebStream* stream = download->GetStream();
    ASSERT_NE(nullptr, stream);
    EXPECT_TRUE(stream->IsFinished()) << "BlockUntilDone waits for the decompression";
    EXPECT_EQ(nullptr, stream->GetError());
    // Every downloaded byte was consumed, so finishing was not merely an early stop.
    EXPECT_EQ(bytes.size(), stream->GetCompressedBytesConsumed());
    EXPECT_EQ(1, stream->GetLevelsAvailable());
}
