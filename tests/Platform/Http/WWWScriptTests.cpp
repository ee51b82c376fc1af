// Downloads made by C# scripts against the loopback test server: the
// managed WWW's states, its texture, its fixed refusals, the cached form and
// a coroutine that yields a download. The checks are in
// tests/managed/Tests/WWWScripts.cs and throw on a failure.

#include <gtest/gtest.h>

#include <string>

#include "HttpTestServer.h"
#include "Platform/Http/CurlHttpTransport.h"
#include "Platform/Image/ImageFixtureWriter.h"
#include "Platform/Image/LibraryImageCodec.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Serialize/NivexWebStream.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "ScriptSceneFixture.h"
#include "Support/LogCapture.h"
#include "Support/TextAssetBundles.h"
#include "tests/Support/TestWorkingDirectory.h"
#include "tools/lib/SerializedFileWriter.h"
#include "tools/lib/StreamedBundleWriter.h"
#include "Support/SanitizerSkips.h"

namespace
{
// Runs the managed download checks from native tests. A typical test puts bytes on the loopback
// server, has a script begin a download, pumps until the script reports it done, then calls
// further managed methods, where an empty answer means the check passed. The managed side keeps
// the current download between those calls, so Begin has to come first and Forget has to drop it
// before a collection can free it. Tests with bundles also create a persistent manager and delete
// it only after pumping for the streams to go. Two tests run frames instead, and compare what a
// coroutine wrote in them.
class WWWScriptTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        // Each test's end collects while the transfer thread runs.
        NIVEX_SKIP_FORCED_COLLECTIONS_UNDER_THREAD_SANITIZER();
        // A fatal assertion in the base set-up only leaves that function, so the check after this
        // call is what keeps the rest from running on a half-built scene.
        ScriptSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        InstallCurlHttpTransport();
        InstallLibraryImageCodec();
        ASSERT_TRUE(server.Running());
        // Taken as a baseline and not assumed to be zero, so TearDown judges only the downloads
        // made since this point.
        m_LiveBefore = GetLiveWWWCount();
    }
    void TearDown() override
    {
        // gtest calls TearDown even when SetUp skipped. The skip comes before the base set-up, so
        // there is nothing to collect or take down.
        if (IsSkipped())
            return;
        // The order matters: the script's reference must go before the collection can take the
        // managed object, and the native download may still live until pumping has seen its
        // transfer off.
        Run("Forget");
        CollectGarbage();
        EXPECT_TRUE(PumpDownloadsUntil([this] { return GetLiveWWWCount() == m_LiveBefore; }))
            << "every download is freed once its transfer is gone";
        ScriptSceneFixture::TearDown();
    }

    // Calls a method of the managed class WWWChecks. The returned text is empty when the check
    // passed; a value the method returns comes back through result, still a managed object.
    static std::string Run(const char* methodName, void** arguments = nullptr, int count = 0,
                           MonoObject** result = nullptr)
    {
        return RunCheck("WWWChecks", methodName, arguments, count, result);
    }
    static std::string RunWithURL(const char* methodName, const std::string& url)
    {
        // A managed string is passed as the object itself, not as the address of a variable, which
        // is how a value type such as an int has to be passed.
        void* arguments[1] = {StdStringToManagedString(url)};
        return Run(methodName, arguments, 1);
    }
    // A check that fails leaves value null and so reads as false. PumpUntilDone then treats a
    // broken check as a download that is not done, and the caller's assertion reports it.
    static bool Flag(const char* methodName)
    {
        MonoObject* value = nullptr;
        Run(methodName, nullptr, 0, &value);
        return value != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(value));  // a boxed bool is one byte
    }
    // Asks the script, not the native download, whether it is done, so a true answer means the
    // managed side can already see the result.
    static bool PumpUntilDone()
    {
        return PumpDownloadsUntil([] { return Flag("IsDone"); });
    }

    // gtest builds a new fixture object for each test, so the files served and the requests
    // recorded belong to one test alone.
    HttpTestServer server;
    int m_LiveBefore = 0;
};
} // namespace

TEST_F(WWWScriptTest, ARunningDownloadHasNoBytesYetAndADisposedOneSaysCancelled)
{
    // Nothing pumps downloads between this call and the next, because the next check needs a
    // download that is still running.
    EXPECT_EQ("", RunWithURL("Begin", server.Url("/slow")));
    EXPECT_EQ("", Run("BeforeTheEndBytesAreEmptyAndTextRaises"));
    EXPECT_EQ("", Run("DisposedDownloadsSayCancelledAndRaise"));
}

TEST_F(WWWScriptTest, TheTextureOfAServedPNGHasItsTexelsAndOfGarbageTheErrorImage)
{
    PNGFixture fixture;
    fixture.width = 3;
    fixture.height = 2;
    // Colour type 2 in PNG is plain RGB without a palette or alpha, so the 3 x 2 picture needs 3 *
    // 2 * 3 = 18 samples.
    fixture.colorType = 2;
    // Top row red, green, blue; bottom row white, black, grey.
    fixture.samples = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
    std::vector<uint8_t> png = WritePNGFixture(fixture);
    ASSERT_FALSE(png.empty());
    server.Serve("picture.png", std::string(png.begin(), png.end()));
    server.Serve("garbage.png", "this is no picture at all");

    LogCapture log;
    EXPECT_EQ("", RunWithURL("Begin", server.Url("/files/picture.png")));
    ASSERT_TRUE(PumpUntilDone());
    MonoObject* managed = nullptr;
    // Captured beside the log because an image library can print to stderr directly, which
    // LogCapture would not show.
    testing::internal::CaptureStderr();
    ASSERT_EQ("", Run("TextureOfTheDownload", nullptr, 0, &managed));
    EXPECT_EQ("", testing::internal::GetCapturedStderr()) << "a good PNG decodes without a word";
    // The message operand is evaluated only when the expectation fails, which is exactly when
    // there is a first entry to index.
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
    // The cast gives null both for a missing native object and for one of another type, so the
    // assertion below covers both.
    Texture2D* texture = dynamic_cast<Texture2D*>(NativeObjectFromManagedIfExists(managed));
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(3, texture->GetDataWidth());
    EXPECT_EQ(2, texture->GetDataHeight());
    ImageReference level;
    ASSERT_TRUE(texture->GetImageReference(&level));
    // Bottom row first: white, black, grey; then red, green, blue.
    auto rgb = [&level](int x, int y) {
        // Steps to the row, then over x texels of the format's size: with three bytes a texel,
        // rgb(2, 1) reads from byte 6 of row 1. ARGB32 keeps alpha first, so one more byte is
        // skipped to reach red.
        const uint8_t* t = level.GetRowPtr(y) + x * GetBytesFromTextureFormat(level.GetFormat());
        if (level.GetFormat() == kTexFormatARGB32)
            ++t;
        return std::vector<uint8_t>(t, t + 3);
    };
    EXPECT_EQ(std::vector<uint8_t>({255, 255, 255}), rgb(0, 0));
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 0}), rgb(1, 0));
    EXPECT_EQ(std::vector<uint8_t>({128, 128, 128}), rgb(2, 0));
    EXPECT_EQ(std::vector<uint8_t>({255, 0, 0}), rgb(0, 1));
    EXPECT_EQ(std::vector<uint8_t>({0, 255, 0}), rgb(1, 1));
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 255}), rgb(2, 1));
    // The level refers to this texture's texels, so it must not be read after this line until
    // GetImageReference fills it again for the error image.
    DeleteObject(texture);

    EXPECT_EQ("", RunWithURL("Begin", server.Url("/files/garbage.png")));
    ASSERT_TRUE(PumpUntilDone());
    testing::internal::CaptureStderr();
    ASSERT_EQ("", Run("TextureOfTheDownload", nullptr, 0, &managed));
    EXPECT_EQ("", testing::internal::GetCapturedStderr()) << "no decoder prints its complaint";
    // One entry in the whole log so far: the good picture added none, and the garbage added
    // exactly one.
    ASSERT_EQ(1u, log.Entries().size());
    // The served text is 25 characters long, and the four bytes quoted are its first word, "this".
    EXPECT_EQ("The download of " + server.Url("/files/garbage.png") +
                  " could not be decoded as an image: the 25 bytes are neither a PNG nor a JPEG file (they start "
                  "with 0x74 0x68 0x69 0x73); the texture holds the 8 x 8 error image.",
              log.Entries()[0].message);
    Texture2D* error = dynamic_cast<Texture2D*>(NativeObjectFromManagedIfExists(managed));
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(8, error->GetDataWidth());
    EXPECT_EQ(8, error->GetDataHeight());
    ASSERT_TRUE(error->GetImageReference(&level));
    // Compares 8 * 8 * 3 = 192 bytes in one run, so it also requires three bytes a texel and rows
    // without padding between them.
    EXPECT_EQ(0, memcmp(GetErrorImageTexels(), level.GetRowPtr(0), 8 * 8 * 3));
    DeleteObject(error);

    // Cleared so that the single entry expected below can only come from the next load. No new
    // download is begun: the finished garbage one is used again.
    log.Clear();
    ASSERT_EQ("", Run("DownloadLoadedIntoATexture", nullptr, 0, &managed));
    Texture2D* loaded = dynamic_cast<Texture2D*>(NativeObjectFromManagedIfExists(managed));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(8, loaded->GetDataWidth());
    ASSERT_EQ(1u, log.Entries().size()) << "WWW.LoadImageIntoTexture says it as WWW.texture does";
    EXPECT_NE(std::string::npos, log.Entries()[0].message.find(server.Url("/files/garbage.png")));
    DeleteObject(loaded);
}

TEST_F(WWWScriptTest, HeaderTablesAndFormsReachTheServer)
{
    EXPECT_EQ("", RunWithURL("BeginPostWithATableOfTwo", server.Url("/echo")));
    // The first post is finished before the second begins, which fixes the order of the recorded
    // requests: the table is entry 0 and the form entry 1.
    ASSERT_TRUE(PumpUntilDone());
    EXPECT_EQ("", RunWithURL("BeginForm", server.Url("/echo")));
    ASSERT_TRUE(PumpUntilDone());
    std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("1", requests[0].Header("X-One"));
    EXPECT_EQ("2", requests[0].Header("X-Two"));
    // The length of "body", the four bytes checked on the next line.
    EXPECT_EQ("4", requests[0].Header("Content-Length"));
    EXPECT_EQ("body", requests[0].body);
    EXPECT_EQ("application/x-www-form-urlencoded", requests[1].Header("Content-Type"));
    // Form encoding writes a space as a plus sign; a literal plus would arrive as %2B.
    EXPECT_EQ("name=a+b", requests[1].body);
}

TEST_F(WWWScriptTest, FixedRefusalsGetURLAndTheCachedDownloadReportWithoutCredentials)
{
    LogCapture log;
    // The address carries a user and a password so that the rest of the test can show they appear
    // neither in the script's URL nor in the log.
    EXPECT_EQ("", RunWithURL("Begin", server.WithCredentials("u:secretpw", "/file")));
    ASSERT_TRUE(PumpUntilDone());
    MonoObject* url = nullptr;
    ASSERT_EQ("", Run("URLOfTheDownload", nullptr, 0, &url));
    EXPECT_EQ(server.Url("/file"), ManagedStringToStdString(reinterpret_cast<MonoString*>(url)));
    EXPECT_EQ("", Run("OggIsRefusedAndAudioClipsAreNull"));
    EXPECT_TRUE(log.Contains("Streaming of 'ogg' on this platform is not supported"));
    EXPECT_TRUE(log.Contains("Requested loading nivex web file " + server.Url("/file") +
                             ". This will only be loaded in the web player."));

    EXPECT_EQ("", RunWithURL("GetURLAnswersEmpty", server.WithCredentials("u:secretpw", "/file")));
    EXPECT_TRUE(log.Contains("WWW.GetURL cannot wait for the download of " + server.Url("/file") +
                             " and answers an empty string; yield a WWW object instead."));

    EXPECT_EQ("", RunWithURL("CachedDownloadsAreDoneWithTheirError", server.WithCredentials("u:secretpw", "/b")));
    // Counts run over the whole log since the top of the test, so an earlier step that logged the
    // same line would break them too.
    EXPECT_EQ(2u, log.Count("WWWCached data can only be accessed using the assetBundle property!"));
    EXPECT_EQ(1u, log.Count("You are trying to load data from a www stream which had the following error when "
                            "downloading.\nCaching is not supported on this platform."));
    // Goes over every entry, including those of the first download and of GetURL, not just the
    // cached ones.
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(std::string::npos, entry.message.find("secretpw")) << entry.message;
}

namespace
{
// A bundle whose table of contents (local ID 1) names the text assets
// "hero" (2) and "other" (3, the main asset).
std::vector<uint8_t> HeroBundle()
{
    // The name of the inner file is fixed, so two downloads of this bundle want the same name in
    // the persistent manager. The test that opens it a second time depends on that.
    StreamedBundleWriter bundle;
    bundle.AddFile("CustomAssetBundle-5b2c",
                   TextAssetBundleFile({{"hero", "the hero's text", true}, {"other", "other text"}}, 1));
    return bundle.Write();
}
} // namespace

TEST_F(WWWScriptTest, AScriptTakesABundlesAssetsByNameAndUnloadsIt)
{
    PathNamePersistentManager* manager = new PathNamePersistentManager(2);
    std::vector<uint8_t> bytes = HeroBundle();
    server.Serve("script.nivex3d", std::string(bytes.begin(), bytes.end()));

    EXPECT_EQ("", RunWithURL("Begin", server.Url("/files/script.nivex3d")));
    ASSERT_TRUE(PumpUntilDone());
    EXPECT_EQ("", Run("AssetBundleAnswersByNameAndUnloads"));
    // Done here as well as in TearDown, because the manager is deleted in the test body and the
    // download's streams should be gone by then.
    Run("Forget");
    CollectGarbage();
    PumpDownloadsUntil([] { return NivexWebStream::GetLiveStreamCount() == 0; });
    delete manager;
}

// Unloading keeping the objects, then the same files downloaded again and
// unloaded with theirs: each unload destroys the bundle and closes its files
// (or the second download could not open them), reporting nothing.
TEST_F(WWWScriptTest, AnUnloadedBundlesFilesOpenAgainAndOnlyItsOwnObjectsGo)
{
    LogCapture log;
    PathNamePersistentManager* manager = new PathNamePersistentManager(2);
    std::vector<uint8_t> bytes = HeroBundle();
    server.Serve("kept.nivex3d", std::string(bytes.begin(), bytes.end()));
    // Another address with the same bytes, so the second download brings the same inner file name
    // as the first.
    server.Serve("again.nivex3d", std::string(bytes.begin(), bytes.end()));

    EXPECT_EQ("", RunWithURL("Begin", server.Url("/files/kept.nivex3d")));
    ASSERT_TRUE(PumpUntilDone());
    EXPECT_EQ("", Run("AssetBundleUnloadKeepsItsObjects"));
    // Checked before Forget and before any collection, so it is the unload itself that must have
    // closed the file.
    EXPECT_FALSE(manager->IsFileOpen("CustomAssetBundle-5b2c"));
    Run("Forget");
    EXPECT_EQ("", RunWithURL("Begin", server.Url("/files/again.nivex3d")));
    ASSERT_TRUE(PumpUntilDone());
    EXPECT_EQ("", Run("AssetBundleOpensAgainAndUnloadsWithItsObjects"));
    EXPECT_FALSE(manager->IsFileOpen("CustomAssetBundle-5b2c"));
    EXPECT_FALSE(log.Contains("UnloadAssetBundle failed"));
    EXPECT_FALSE(log.Contains("Resource file has already been unloaded."));
    Run("Forget");
    CollectGarbage();
    PumpDownloadsUntil([] { return NivexWebStream::GetLiveStreamCount() == 0; });
    delete manager;
}

TEST_F(WWWScriptTest, ACoroutineYieldsOnTheQueuedLoadOfABundleEntry)
{
    PathNamePersistentManager* manager = new PathNamePersistentManager(2);
    std::vector<uint8_t> bytes = HeroBundle();
    server.Serve("async.nivex3d", std::string(bytes.begin(), bytes.end()));
    StartFrames();
    Take();
    // Handed over before the script is created, so the address is there when its coroutine starts.
    EXPECT_EQ("", RunWithURL("SetLoadAsyncURL", server.Url("/files/async.nivex3d")));
    NewScripted("AssetBundleLoadAsyncScript");
    std::string trace;
    bool queuedSeen = false;
    // Stops at the coroutine's last message. The limit of 500 frames turns a lost download into
    // failed expectations instead of an endless loop.
    for (int frame = 0; frame < 500 && trace.find("unloaded:") == std::string::npos; ++frame)
    {
        if (HttpTransport* transport = GetHttpTransport())
            transport->Wait(5);
        PumpWebDownloads();
        std::string step = Frame();
        if (step.find("queued:False") != std::string::npos)
        {
            // Not done at once: the entry's load waits in the preload queue.
            queuedSeen = PreloadManagerInstance().IsLoadingOrQueued();
            // Looks at this frame's output alone: "queued" and "loaded" in one step would mean the
            // coroutine went on without waiting.
            EXPECT_EQ(std::string::npos, step.find("loaded:")) << "the coroutine waits at least one frame";
        }
        trace += step;
    }
    // Stays false if the queued step never came, so the check inside the loop cannot be passed
    // over silently.
    EXPECT_TRUE(queuedSeen) << trace;
    EXPECT_NE(std::string::npos, trace.find("missing:True:True")) << trace;
    EXPECT_NE(std::string::npos, trace.find("loaded:True:1:the hero's text:True")) << trace;
    EXPECT_NE(std::string::npos, trace.find("unloaded:True")) << trace;
    Run("Forget");
    CollectGarbage();
    PumpDownloadsUntil([] { return NivexWebStream::GetLiveStreamCount() == 0; });
    // Released after the streams have been pumped away and before the persistent manager is
    // deleted.
    ReleasePreloadManager();
    delete manager;
}

TEST_F(WWWScriptTest, CachingAnswersAFreshCacheAndListsOneIndexRecordPerCacheFolder)
{
    const std::string folder = MakeScratchFolder("nivex-caching");
    ASSERT_FALSE(folder.empty());
    std::string root = PathJoin(folder, "Nivex");
    std::string bytes(1234, 'x');
    ASSERT_TRUE(CreateDirectoryRecursive(PathJoin(root, "Alpha/bundle@3")));
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), PathJoin(root, "Alpha/bundle@3/data")));
    ASSERT_TRUE(CreateDirectoryRecursive(PathJoin(root, "Beta")));
    ASSERT_TRUE(CreateDirectoryRecursive(PathJoin(root, "Temp/0123")));
    SetCacheRoot(root);
    // The index is dropped after the root changes, so that the next GetIndex is built from the
    // scratch folder and not from an earlier root.
    CachingManagerInstance().ResetIndex();
    // Waits for every cache before the script looks, so its answers do not depend on how far a
    // cache has got.
    for (Cache* cache : CachingManagerInstance().GetIndex())
        cache->WaitUntilReady();

    LogCapture log;
    EXPECT_EQ("", Run("CachingAnswersAFreshCacheAndListsItsIndex"));
    EXPECT_TRUE(log.Entries().empty());

    // The index and the root outlive this test, so both are reset before the folder they refer to
    // is deleted.
    CachingManagerInstance().ResetIndex();
    SetCacheRoot(std::string());
    DeleteFileOrFolder(folder);
}

TEST_F(WWWScriptTest, ACoroutineYieldingADownloadResumesInTheUpdatePassAfterItFinishes)
{
    StartFrames();
    Take();
    EXPECT_EQ("", RunWithURL("SetScriptURL", server.Url("/file")));
    NewScripted("WWWDownloadScript");
    EXPECT_EQ("started", Frame());
    bool finished = false;
    for (int frame = 0; frame < 500 && !finished; ++frame)
    {
        if (HttpTransport* transport = GetHttpTransport())
            transport->Wait(10);
        PumpWebDownloads();
        // Read after the pump and before the frame, so it tells what the coroutine must find in
        // that very frame.
        finished = Flag("ScriptDownloadIsDone");
        std::string trace = Frame();
        // Each frame is compared in full: nothing while the download runs, and the finished text
        // in the first frame after the pump that ended it. Resuming a frame early or late fails
        // here.
        EXPECT_EQ(finished ? "done:1036:first line of the file" : "", trace);
    }
    // Needed because a download that never finishes would match the empty trace in all 500 frames.
    EXPECT_TRUE(finished);
    // One more frame without output shows that the coroutine resumed just once.
    EXPECT_EQ("", Frame());
}

TEST_F(WWWScriptTest, TextAssetsGiveTheirTextUpToAZeroByteAndEveryByte)
{
    TextAsset* asset = Object::Produce<TextAsset>();
    // The length is given because a plain C string would end at the zero byte: 18 characters
    // before it, the zero, and 14 after it make 33.
    std::string script("line one\nline two\n\0after the zero", 33);
    asset->SetScript(script, true);
    void* arguments[3] = {GetOrCreateManagedObject(asset), StdStringToManagedString("line one\nline two\n"), nullptr};
    int length = int(script.size());
    // An int goes in by address, unlike the two objects before it, so length has to stay alive
    // through the call.
    arguments[2] = &length;
    EXPECT_EQ("", Run("TextAssetGivesTextUpToZeroAndAllBytes", arguments, 3));
    DeleteObject(asset);
    // The managed object in the first slot outlives the native asset just deleted. A count of 1
    // passes only that slot on.
    EXPECT_EQ("", Run("DestroyedTextAssetsRaise", arguments, 1));
}
