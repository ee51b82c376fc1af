// The audio manager over the real kit, through a kit that records its calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TracingAudioKit.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"

using namespace AudioKit;

namespace
{
// The fixture puts a recording kit under a fresh audio manager, so a test can drive the manager
// and compare the exact text and order of the kit calls it makes. SetUp only produces the manager
// and enters it in the global table; a test first sets fields or kit answers and then calls Awake,
// which runs the start sequence. Most start checks compare StartCalls with kDefaultStart, edited
// by index for the case at hand. Objects handed out by Make or listed in m_GameObjects belong to
// the fixture and are released by TearDown.
class AudioManagerTest : public testing::Test
{
protected:
    // The kit is installed before the manager is produced, and Awake is left to the test because
    // the start reads its settings at that moment. One test calls TearDown and SetUp again by hand
    // for each of its rows, so the pair must stay repeatable.
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        InstallAudioKit(&m_Kit);
        m_Manager = Object::Produce<AudioManager>();
        GetGlobalManagerTable().managers[kAudioManagerSlot] = m_Manager;
    }
    void TearDown() override
    {
        // Components go first, while the manager is still in its slot and the kit is still
        // installed.
        for (Object* object : m_Objects)
            DeleteObject(object);
        m_Objects.clear();
        // Children were made after their parents.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectImmediate(*it);
        m_GameObjects.clear();
        // The slot is emptied before the delete, so the table does not hold a pointer to a dead
        // manager.
        GetGlobalManagerTable().managers[kAudioManagerSlot] = nullptr;
        DeleteObject(m_Manager);
        // Only a test that needs player settings makes them. The pointer is set back to null after
        // the delete, so a second TearDown in the same test does not delete them twice.
        if (m_Settings)
        {
            GetGlobalManagerTable().managers[kPlayerSettingsSlot] = nullptr;
            DeleteObject(m_Settings);
            m_Settings = nullptr;
        }
        // The kit is removed last, because deleting the manager may still call it, and m_Kit
        // itself dies with the fixture.
        InstallAudioKit(nullptr);
    }
    // Copies the recorded calls in order without the driver queries, so the expected lists need
    // not spell those out. The rfind with position 0 is a prefix test: it drops a getDriverCaps
    // record whatever its arguments are.
    std::vector<std::string> StartCalls() const
    {
        std::vector<std::string> out;
        for (const std::string& call : m_Kit.calls)
            if (call != "getDriver()" && call.rfind("getDriverCaps", 0) != 0)
                out.push_back(call);
        return out;
    }
    // The object is produced without a game object and remembered for TearDown, so a test must not
    // delete it itself.
    template <class T> T* Make()
    {
        T* object = Object::Produce<T>();
        m_Objects.push_back(object);
        return object;
    }

    TracingAudioKit m_Kit;
    AudioManager* m_Manager = nullptr;
    PlayerSettings* m_Settings = nullptr;
    std::vector<Object*> m_Objects;
    // Kept in order of creation. A test has to add a parent before its children, since TearDown
    // destroys from the back.
    std::vector<GameObject*> m_GameObjects;
};

// Other tests edit this list by position: index 2 is the speaker mode and index 3 is init. A new
// entry ahead of init shifts both and breaks those edits. The last three entries set the volume
// and the 3D values, and they are also what follows a start that fails part way.
const std::vector<std::string> kDefaultStart = {
    "createSystem()", "getNumDrivers()", "setSpeakerMode(2)", "init(100, 0, {1, 0, 1})",
    "setStreamBufferSize(64000, 8)", "setCallback()", "set3DRolloffCallback()", "getMasterChannelGroup()",
    "createChannelGroup(null)", "createChannelGroup(null)", "createChannelGroup(null)", "groupAddGroup()",
    "groupAddGroup()", "groupSetVolume(1)", "getMasterChannelGroup()", "groupSetVolume(1)", "set3DSettings(1, 1, 1)"};
} // namespace

// Pins the serialized form: the names, their order, the types and the flags. Renaming or moving a
// field in the manager's transfer breaks stored data, and this test shows it.
TEST_F(AudioManagerTest, LayoutHoldsSixValuesWithTheVolumeFlagged)
{
    TypeTreeNode root;
    GenerateTypeTree(*m_Manager, root);
    ASSERT_EQ(6u, root.m_Children.size());
    const char* names[] = {"m_Volume", "m_SpeedOfSound", "Doppler Factor", "Default Speaker Mode", "Rolloff Scale",
                           "iOS DSP Buffer Size"};
    size_t i = 0;
    for (const TypeTreeNode& child : root.m_Children)
    {
        EXPECT_EQ(names[i], child.m_Name);
        EXPECT_EQ(4, child.m_ByteSize);
        // The speaker mode at index 3 is stored as SInt32 and the buffer size at index 5 as int;
        // the other four are floats. All are four bytes wide.
        EXPECT_EQ(i == 3 ? "SInt32" : i == 5 ? "int" : "float", child.m_Type) << names[i];
        EXPECT_EQ(i == 0 ? 0x800 : 0, child.m_MetaFlag) << names[i];
        ++i;
    }
    m_Manager->m_Volume = 0.25f;
    m_Manager->m_DefaultSpeakerMode = 5;
    m_Manager->m_DSPBufferSize = 512;
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*m_Manager, bytes, 0);
    // Six values of four bytes give 24, so no header or padding is written.
    EXPECT_EQ(24u, bytes.size());
    AudioManager* copy = Make<AudioManager>();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_EQ(0.25f, copy->m_Volume);
    // The test never assigns this one; 347 is what a newly produced manager holds.
    EXPECT_EQ(347.0f, copy->m_SpeedOfSound);
    EXPECT_EQ(5, copy->m_DefaultSpeakerMode);
    EXPECT_EQ(512, copy->m_DSPBufferSize);
}

TEST_F(AudioManagerTest, DefaultsStartTheKitInTheirOrder)
{
    // Awake runs the whole start. The two getters below only have a driver rate and mode to report
    // after it.
    m_Manager->Awake(kDidLoadFromDisk);
    EXPECT_EQ(kDefaultStart, StartCalls());
    EXPECT_EQ(44100, m_Manager->GetOutputSampleRate());
    EXPECT_EQ(2, m_Manager->GetDriverSpeakerMode());
}

TEST_F(AudioManagerTest, BufferSizeAndMusicOverrideChangeTheStart)
{
    m_Settings = Object::Produce<PlayerSettings>();
    m_Settings->overrideIPodMusic = true;
    // The settings must be in their slot before Awake, since the start looks there for the music
    // override. TearDown empties the slot again.
    GetGlobalManagerTable().managers[kPlayerSettingsSlot] = m_Settings;
    m_Manager->m_DSPBufferSize = 512;
    m_Manager->Awake(kDidLoadFromDisk);
    std::vector<std::string> expected = kDefaultStart;
    // Init is replaced before the insertion below, which pushes it from index 3 to 4. The override
    // changes its last argument from {1, 0, 1} to {2, 0, 0}, and the non-zero buffer size adds one
    // call directly ahead of init.
    expected[3] = "init(100, 0, {2, 0, 0})";
    expected.insert(expected.begin() + 3, "setDSPBufferSize(512, 4)");
    EXPECT_EQ(expected, StartCalls());
}

// Makes one kit call fail per row and checks three things: the logged message with the kit's text
// appended, the stored error pair, and the calls that still follow the failing one.
TEST_F(AudioManagerTest, EachCheckedFailureLogsItsMessageAndTheKitText)
{
    const struct
    {
        const char* call;
        const char* message;
        bool warning;
    } cases[] = {
        {"createSystem", "FMOD failed to initialize ... ", false},
        {"getDriverCaps", "FMOD failed to get driver capabilities ... ", false},
        {"setSpeakerMode", "FMOD failed to set speaker mode ... ", true},
        {"setDSPBufferSize", "FMOD failed to set DSP Buffer size ... ", false},
        {"init", "FMOD failed to initialize ... ", false},
        {"setStreamBufferSize", "FMOD failed to initialize ... ", false},
        {"setCallback", "FMOD failed to setup system callbacks ... ", false},
        {"set3DRolloffCallback", "FMOD failed to setup channel callbacks ... ", false},
        {"getMasterChannelGroup", "FMOD failed to setup channel groups ... ", false},
        {"createChannelGroup", "FMOD failed to setup channel groups ... ", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Each row needs a manager that has not started yet. The kit object is shared by the rows,
        // so its failures and its calls, including those made by this teardown, are cleared
        // afterwards.
        TearDown();
        SetUp();
        m_Kit.failures.clear();
        m_Kit.calls.clear();
        // With the default size the start makes no setDSPBufferSize call, and that row would have
        // nothing to fail.
        m_Manager->m_DSPBufferSize = 256;
        m_Kit.failures[c.call] = kResultOutputInit;
        LogCapture log;
        m_Manager->Awake(kDidLoadFromDisk);
        const std::string text = ResultString(kResultOutputInit);
        EXPECT_TRUE(log.Contains(c.message + text));
        EXPECT_EQ(text, m_Manager->GetLastErrorString());
        EXPECT_EQ(kResultOutputInit, m_Manager->GetLastErrorResult());
        // A failure ends the start right there; the system made stays and
        // takes the volume and 3D settings. A warning lets the start go on.
        auto failed = std::find_if(m_Kit.calls.begin(), m_Kit.calls.end(),
                                   [&](const std::string& call) { return call.rfind(c.call, 0) == 0; });
        ASSERT_NE(failed, m_Kit.calls.end());
        std::vector<std::string> tail(failed + 1, m_Kit.calls.end());
        std::vector<std::string> expected = {"getMasterChannelGroup()", "groupSetVolume(1)", "set3DSettings(1, 1, 1)"};
        // Without a system there is nothing to take a volume or 3D settings, so no call may
        // follow.
        if (std::string(c.call) == "createSystem")
            expected.clear();
        // The master group's volume reaches only an initialised system.
        const std::string call = c.call;
        // The entry erased at index 1 is groupSetVolume(1). The driver caps, buffer size and init
        // rows stop before init has succeeded. The getMasterChannelGroup row comes after a good
        // init, but the same call is the one that would supply the group for the volume.
        if (call == "getMasterChannelGroup" || call == "getDriverCaps" || call == "setDSPBufferSize" || call == "init")
            expected.erase(expected.begin() + 1);
        // For the warning only the length is compared: a tail longer than the three closing calls
        // means the start went on.
        if (c.warning)
            EXPECT_GT(tail.size(), expected.size());
        else
            EXPECT_EQ(expected, tail);
    }
}

// With zero drivers the manager selects another output between counting the drivers and setting
// the speaker mode, which is index 2 of the default list. The rest of the start is unchanged, and
// the last error stays 0 because a missing driver is not treated as a failure.
TEST_F(AudioManagerTest, NoDriverStartsTheNoSoundOutput)
{
    m_Kit.drivers = 0;
    m_Manager->Awake(kDidLoadFromDisk);
    std::vector<std::string> expected = kDefaultStart;
    expected.insert(expected.begin() + 2, "setOutput(2)");
    EXPECT_EQ(expected, StartCalls());
    EXPECT_EQ(0, m_Manager->GetLastErrorResult());
}

TEST_F(AudioManagerTest, UnknownCodesReadAsUnknownError)
{
    // The error is recorded directly, so no start is needed. A code without a text of its own is
    // still kept as the number 140; only the string falls back.
    m_Manager->RecordKitError(140);
    EXPECT_EQ("Unknown error.", m_Manager->GetLastErrorString());
    EXPECT_EQ(140, m_Manager->GetLastErrorResult());
}

// The code and its text are stored as a pair and must change together. If two writers could
// interleave, the number of one failure might end up beside the text of the other.
TEST_F(AudioManagerTest, FailuresRecordedFromTwoThreadsKeepOnePair)
{
    std::thread other([this] {
        for (int i = 0; i < 2000; ++i)
            m_Manager->RecordKitError(kResultFormat);
    });
    for (int i = 0; i < 2000; ++i)
        m_Manager->RecordKitError(kResultInvalidHandle);
    other.join();
    // Either thread may have written last, so the test compares the text with whichever code was
    // stored instead of a fixed one. The join above ensures that nothing writes between the two
    // getters.
    const int result = m_Manager->GetLastErrorResult();
    EXPECT_EQ(ResultString(result), m_Manager->GetLastErrorString());
}

// The manager keeps the mode that was asked for apart from the one handed to the kit: 5 is sent as
// 2 here, yet 5 stays the active mode.
TEST_F(AudioManagerTest, SpeakerModeIsLoweredForTheKitAndRestartsOnChange)
{
    m_Manager->m_DefaultSpeakerMode = 5;
    m_Manager->Awake(kDidLoadFromDisk);
    EXPECT_EQ(m_Kit.Calls({"setSpeakerMode"}), std::vector<std::string>({"setSpeakerMode(2)"}));
    EXPECT_EQ(5, m_Manager->GetActiveSpeakerMode());

    m_Kit.calls.clear();
    // The same mode again does nothing, because the comparison uses the requested 5 and not the
    // lowered 2.
    m_Manager->SetSpeakerMode(5);
    EXPECT_TRUE(m_Kit.calls.empty());

    // A clip that dropped its data is read again (from nowhere here) and
    // the restart goes through close and init.
    m_Kit.calls.clear();
    // The kit already runs with 2, but the active mode was 5, so this counts as a change and
    // restarts. Calls returns records in the order they were made, not in the order of the names
    // passed, which is how the test sees the mode being set before init.
    m_Manager->SetSpeakerMode(2);
    EXPECT_EQ(m_Kit.Calls({"close", "init", "setSpeakerMode"}),
              std::vector<std::string>({"close()", "setSpeakerMode(2)", "init(100, 0, {1, 0, 1})"}));
    EXPECT_EQ(2, m_Manager->GetActiveSpeakerMode());

    m_Kit.calls.clear();
    // Mode 7 is passed on as it is; not every mode is lowered.
    m_Manager->SetSpeakerMode(7);
    EXPECT_EQ(m_Kit.Calls({"setSpeakerMode"}), std::vector<std::string>({"setSpeakerMode(7)"}));
}

// Calls the static rolloff callback directly. It receives only a channel and a distance, so the
// source must come from the channel's user data, while the scale comes from the manager.
TEST_F(AudioManagerTest, RolloffRulesAndTheirEdges)
{
    m_Manager->Awake(kDidLoadFromDisk);
    System* system = m_Manager->GetSystem();
    ASSERT_NE(system, nullptr);
    AudioSource* source = Make<AudioSource>();
    AudioSource::OneShot oneShot;
    oneShot.source = source;

    // A sound to hang the user data on.
    static const unsigned char kSilence[] = {'R', 'I', 'F', 'F', 38, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                             16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16,
                                             0, 'd', 'a', 't', 'a', 2, 0, 0, 0, 0, 0};
    CreateSoundInfo info;
    // With kModeOpenMemory the first argument of createSound points at the data itself instead of
    // a name, so its length has to be passed in info.
    info.length = sizeof kSilence;
    Sound sound;
    ASSERT_EQ(kResultOK, system->createSound(reinterpret_cast<const char*>(kSilence), kModeOpenMemory | kMode2D, &info,
                                             &sound));
    Channel channel;
    // Started paused, so the sound cannot run out while the callback is being asked about its
    // channel.
    ASSERT_EQ(kResultOK, system->playSound(kChannelFree, sound, true, &channel));

    EXPECT_EQ(0.0f, AudioManager::RolloffCallback(channel, 4)) << "no user data";
    system->channelSetUserData(channel, source);

    // Mode 0 gives min / (min + scale * (distance - min)): with min 1 and scale 2 at distance 4
    // that is 1 / (1 + 2 * 3) = 1/7, and a min of 0 gives 0. Mode 1 gives (max - distance) / (max
    // - min): from 1 to 11 at 12 that is -1/10, so results are not clamped to 0..1. Equal
    // distances would divide by zero and give 1 instead. Mode 2 answers 0 for this source, and a
    // number outside the known modes answers 1.
    const struct
    {
        int mode;
        float minDistance, maxDistance, scale, distance, expected;
    } cases[] = {
        {0, 1, 500, 1, 4, 0.25f},  {0, 1, 500, 1, 0.5f, 2.0f}, {0, 1, 500, 2, 4, 1.0f / 7},
        {0, 0, 500, 1, 4, 0.0f},   {1, 1, 11, 1, 6, 0.5f},     {1, 1, 11, 1, 12, -0.1f},
        {1, 1, 11, 1, 0, 1.1f},    {1, 3, 3, 1, 7, 1.0f},      {2, 1, 500, 1, 4, 0.0f},
        {9, 1, 500, 1, 4, 1.0f},
    };
    for (const auto& c : cases)
    {
        source->m_RolloffMode = c.mode;
        source->m_MinDistance = c.minDistance;
        source->m_MaxDistance = c.maxDistance;
        m_Manager->m_RolloffScale = c.scale;
        EXPECT_NEAR(c.expected, AudioManager::RolloffCallback(channel, c.distance), 1e-6)
            << "mode " << c.mode << " at " << c.distance;
    }
    // The low bit names a one-shot record, whose source answers.
    source->m_RolloffMode = 0;
    source->m_MinDistance = 2;
    m_Manager->m_RolloffScale = 1;
    // The pointer's lowest bit is free because the record is aligned, so it can mark the kind of
    // user data; the callback has to clear it before use. With min 2 at distance 4 the answer is 2
    // / (2 + 2) = 0.5.
    system->channelSetUserData(channel, reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(&oneShot) | 1));
    EXPECT_NEAR(0.5f, AudioManager::RolloffCallback(channel, 4), 1e-6);
}

TEST_F(AudioManagerTest, AutomaticUpdateModeLooksForARigidbodyUpTheHierarchy)
{
    // The closing nullptr ends the list of component names. Each object is recorded as it is made,
    // so parents must be made before their children for TearDown's reverse order.
    auto makeObject = [this](const char* name) {
        GameObject* go = NewGameObjectWithComponents(name, "Transform", nullptr);
        m_GameObjects.push_back(go);
        return go;
    };
    GameObject* grandparent = makeObject("grandparent");
    GameObject* parent = makeObject("parent");
    GameObject* child = makeObject("child");
    parent->QueryComponent<Transform>()->SetParent(grandparent->QueryComponent<Transform>());
    child->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
    // No Rigidbody anywhere on the path from the child to the root gives 2.
    EXPECT_EQ(2, AudioManager::GetAutomaticUpdateMode(*child));
    // The body is placed two levels up, so a search that stopped at the direct parent would still
    // answer 2 and fail the next check.
    AddComponentByClassName(*grandparent, "Rigidbody", nullptr);
    EXPECT_EQ(1, AudioManager::GetAutomaticUpdateMode(*child));
    GameObject* alone = makeObject("alone");
    AddComponentByClassName(*alone, "Rigidbody", nullptr);
    // The search begins at the object itself, so a body there is enough without any parent.
    EXPECT_EQ(1, AudioManager::GetAutomaticUpdateMode(*alone));
}

// Sources that start in the same frame must share one clock value, or their offsets to each other
// would drift by the time between readings. The recorded calls show a single getDSPClock, with
// every delay and pause change made before the DSP lock is released.
TEST_F(AudioManagerTest, PendingStartsShareOneClockReadingInsideTheMixerLock)
{
    m_Manager->Awake(kDidLoadFromDisk);
    System* system = m_Manager->GetSystem();
    static const unsigned char kSilence[] = {'R', 'I', 'F', 'F', 38, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                             16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16,
                                             0, 'd', 'a', 't', 'a', 2, 0, 0, 0, 0, 0};
    CreateSoundInfo info;
    info.length = sizeof kSilence;
    Sound sound;
    ASSERT_EQ(kResultOK, system->createSound(reinterpret_cast<const char*>(kSilence), kModeOpenMemory | kMode2D, &info,
                                             &sound));
    AudioSource* delayed = Make<AudioSource>();
    AudioSource* immediate = Make<AudioSource>();
    AudioSource* pausedAgain = Make<AudioSource>();
    // Stands in for Play: each source gets a channel that is created paused and waits for the
    // manager's update.
    for (AudioSource* source : {delayed, immediate, pausedAgain})
        system->playSound(kChannelFree, sound, true, &source->m_Channel);
    m_Manager->ScheduleSourceStart(*delayed, 0x20);
    m_Manager->ScheduleSourceStart(*immediate, 0);
    m_Manager->ScheduleSourceStart(*pausedAgain, 0);
    // As Play leaves them: cleared, and set again by a Pause before the update.
    delayed->m_Paused = false;
    immediate->m_Paused = false;
    pausedAgain->m_Paused = true;

    m_Kit.fakeClock = true;
    // The clock is set just below 32 bits to test the carry: 0xFFFFFFF0 + 0x20 = 0x100000010,
    // which reaches the kit as the high word 0x1 and the low word 0x10.
    m_Kit.clock = 0xFFFFFFF0ull;
    m_Kit.calls.clear();
    m_Manager->Update();
    // Only the delayed source gets a channelSetDelay; a delay of 0 needs none. Each channel then
    // receives its source's own m_Paused, so the one paused again before the update stays silent.
    EXPECT_EQ(std::vector<std::string>({"lockDSP()", "getDSPClock()", "channelSetDelay(1, 0x1, 0x10)",
                                        "channelSetPaused(false)", "channelSetPaused(false)",
                                        "channelSetPaused(true)", "unlockDSP()", "update()"}),
              m_Kit.calls);
    // All three moved to the started sources, so a second frame starts nothing.
    m_Kit.calls.clear();
    // The lock and the clock reading happen even when nothing is waiting.
    m_Manager->Update();
    EXPECT_EQ(std::vector<std::string>({"lockDSP()", "getDSPClock()", "unlockDSP()", "update()"}), m_Kit.calls);
}
