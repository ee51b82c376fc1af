// Audio clips reached from C# scripts over the real kit: a download's clip
// made by WWW.GetAudioClip against the loopback server. The checks are in
// tests/managed/Tests/AudioClipScripts.cs and throw on a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "Platform/Audio/OpenALAudioKit.h"
#include "Platform/Http/CurlHttpTransport.h"
#include "Platform/Http/HttpTestServer.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "ScriptSceneFixture.h"
#include "Support/SanitizerSkips.h"

namespace
{
class AudioClipScriptTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        InstallAudioKit(&m_Kit);
        InstallCurlHttpTransport();
        AudioManager* manager = Object::Produce<AudioManager>();
        Place(kAudioManagerSlot, manager);
        manager->Awake(kDidLoadFromDisk);
        ASSERT_NE(nullptr, manager->GetSystem());
        ASSERT_TRUE(server.Running());
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            Run("Forget");
            CollectGarbage();
        }
        PumpDownloadsUntil([] { return GetHttpTransport()->GetActiveTransferCount() == 0; });
        ScriptSceneFixture::TearDown();
        InstallAudioKit(nullptr);
    }
    static std::string Run(const char* methodName, void** arguments = nullptr, int count = 0,
                           MonoObject** result = nullptr)
    {
        return RunCheck("AudioClipChecks", methodName, arguments, count, result);
    }
    static bool Flag(const char* methodName)
    {
        MonoObject* value = nullptr;
        Run(methodName, nullptr, 0, &value);
        return value != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(value));  // a boxed bool is one byte
    }

    OpenALAudioKit m_Kit;
    HttpTestServer server;
};
} // namespace

// The clip is not ready while the download runs, becomes ready in the same
// pump that completes it, and then reads its decoder's format.
TEST_F(AudioClipScriptTest, ADownloadClipBecomesReadyWhenTheDownloadCompletes)
{
    // The fixture's end collects while the transfer thread runs.
    NIVEX_SKIP_FORCED_COLLECTIONS_UNDER_THREAD_SANITIZER();
    std::vector<unsigned char> mp3 = MakeToneFile("mp3", 440, 0.3, 22050);
    server.Serve("tone.mp3", std::string(mp3.begin(), mp3.end()));
    void* arguments[1] = {StdStringToManagedString(server.Url("/files/tone.mp3"))};
    ASSERT_EQ("", Run("BeginClip", arguments, 1));
    bool ready = false;
    ASSERT_TRUE(PumpDownloadsUntil([&] {
        const bool done = Flag("DownloadIsDone");
        ready = Flag("ClipIsReady");
        EXPECT_EQ(done, ready) << "ready exactly when the download is done";
        return done;
    }));
    EXPECT_TRUE(ready);
    int frequency = 22050, channels = 1, samples = 6615;
    void* expected[3] = {&frequency, &channels, &samples};
    EXPECT_EQ("", Run("ReadyClipReadsItsMembers", expected, 3));
}
