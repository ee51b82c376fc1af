// Audio sources, filters, zones and the listener reached from C# scripts over
// the real kit on the wave driver. The checks are in
// tests/managed/Tests/AudioScripts.cs and throw on a failure.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AudioTestSupport.h"
#include "Platform/Audio/OpenALAudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "ScriptSceneFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
// The fixture runs checks written in C# against sources that play through the OpenAL kit, without
// a recording layer in between. Clips are made natively, passed to the scripts as managed objects
// and kept for deletion in TearDown. A check is called by name through Run and reports by its
// text, where an empty string means that it passed. Tests that need time to pass alternate Run
// with Frame.
class AudioScriptTest : public ScriptFramesFixture
{
protected:
    void SetUp() override
    {
        ScriptFramesFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // test the code below would run on a half-built scene.
        if (HasFatalFailure())
            return;
        InstallAudioKit(&m_Kit);
        AudioManager* manager = Object::Produce<AudioManager>();
        Place(kAudioManagerSlot, manager);
        // The kit must be installed before this, since Awake starts the system that the next line
        // asserts.
        manager->Awake(kDidLoadFromDisk);
        ASSERT_NE(nullptr, manager->GetSystem());
    }
    void TearDown() override
    {
        // Runs while the clips handed to the scripts still exist and before the base class takes
        // the scene down.
        Run("Forget");
        for (AudioClip* clip : m_Clips)
            DeleteObject(clip);
        ScriptFramesFixture::TearDown();
        // Comes after the base teardown, which may still use the kit, and before the member m_Kit
        // is destroyed.
        InstallAudioKit(nullptr);
    }
    // Static, so that the lambda without captures in the last test can call it. The result
    // parameter receives the boxed return value of the managed method.
    static std::string Run(const char* methodName, void** arguments = nullptr, int count = 0,
                           MonoObject** result = nullptr)
    {
        return RunCheck("AudioChecks", methodName, arguments, count, result);
    }
    // Builds a clip from a WAV file held in memory. The data, the type and the 2D flag are set
    // before Awake, which loads the clip from them. The fixture keeps ownership; the caller gets
    // only the managed wrapper.
    MonoObject* Clip(double seconds)
    {
        AudioClip* clip = Object::Produce<AudioClip>();
        std::vector<unsigned char> bytes = MakeToneFile("wav", 1000, seconds, 44100);
        clip->m_AudioData.assign(bytes.begin(), bytes.end());
        clip->m_Type = AudioKit::kSoundTypeWAV;
        clip->m_3D = false;
        clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_Clips.push_back(clip);
        return GetOrCreateManagedObject(clip);
    }

    OpenALAudioKit m_Kit;
    std::vector<AudioClip*> m_Clips;
};
} // namespace

TEST_F(AudioScriptTest, PropertiesClampConvertAndRefuseNothing)
{
    EXPECT_EQ("", Run("PropertiesClampAndConvert"));
    EXPECT_EQ("", Run("NullArgumentsAndInstances"));
    // Capturing begins after the first two checks, so only messages of the unsupported members are
    // counted. The count is exact: a missing warning fails as well as a repeated one.
    LogCapture log;
    EXPECT_EQ("", Run("UnsupportedMembersReadZero"));
    for (const char* name : {"rolloffFactor", "minVolume", "maxVolume"})
        EXPECT_EQ(2u, log.Count(std::string(name) +
                                " is not supported anymore. Use min-, maxDistance and rolloffMode instead."))
            << name;
}

TEST_F(AudioScriptTest, APlayingSourceGivesItsWaveDataAndSpectrum)
{
    // Two seconds is far longer than the frames and the sleep below, so the source is still
    // playing when its data is read.
    void* arguments[1] = {Clip(2.0)};
    ASSERT_EQ("", Run("PlayTheClip", arguments, 1));
    Frame(0.02);
    Frame(0.02);
    // Let the feeder queue and the device play some of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ("", Run("ReadPlayingData"));
}

TEST_F(AudioScriptTest, PlayClipAtPointMakesAnObjectDestroyedAfterTheClip)
{
    void* arguments[1] = {Clip(0.3)};
    ASSERT_EQ("", Run("PlayAtPoint", arguments, 1));
    // The managed method returns a boxed bool; unboxing gives a pointer to the value inside the
    // object. No result counts as false.
    auto exists = [] {
        MonoObject* result = nullptr;
        Run("OneShotObjectExists", nullptr, 0, &result);
        return result != nullptr && *static_cast<mono_bool*>(mono_object_unbox(result));
    };
    Frame(0.1);
    EXPECT_TRUE(exists());
    // The first frame brings the time to 0.1 s, inside the 0.3 s clip. Five more bring it to 0.6
    // s, well past its end, so the object must be gone.
    for (int i = 0; i < 5; ++i)
        Frame(0.1);
    EXPECT_FALSE(exists());
}
