#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/SceneTestSupport.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PluginMessages.h"

namespace
{
typedef std::vector<std::string> Steps;
Steps gSteps;

void Record(const char* step)
{
    gSteps.push_back(step);
}

// Read through a plain function pointer, hence a global. SetUp starts it at 10 and the tests only
// move it forward.
double gFakeRealTime = 0.0;
double FakeRealTime()
{
    return gFakeRealTime;
}

// Stands in for the physics manager (slot 10), the network managers (15,
// 16) and the scene (17): each records the hooks the loop calls on it.
class RecordingManager : public GameManager
{
public:
    using GameManager::GameManager;
    // The manager's name comes first, as in "physics FixedStep", so the same hook on two managers
    // gives two different steps.
    void Step(const char* hook) { gSteps.push_back(name + " " + hook); }
    void PausedFrameStep() override { Step("PausedFrameStep"); }
    void BeforeFixedSteps() override { Step("BeforeFixedSteps"); }
    void FixedStep() override { Step("FixedStep"); }
    void AfterFixedSteps() override { Step("AfterFixedSteps"); }
    void AfterBehaviourUpdate() override { Step("AfterBehaviourUpdate"); }
    void BeforeRendering() override { Step("BeforeRendering"); }
    void NetworkFrameUpdate() override { Step("NetworkFrameUpdate"); }
    void BeforeQuit() override { Step("BeforeQuit"); }
    std::string name;
};

class RecordingDelayedCalls : public DelayedCallManager
{
public:
    using DelayedCallManager::DelayedCallManager;
    // Only the mask is recorded; the base class is not called, so no queued delayed call runs in
    // these tests.
    void Update(int modeMask) override { gSteps.push_back("delayed " + std::to_string(modeMask)); }
};

// A script in all four behaviour passes.
class PassBehaviour : public MonoBehaviour
{
public:
    // Each node carries a pointer back to this script. Four nodes are needed because the script
    // sits in four manager lists at the same time.
    PassBehaviour(BaseAllocator* allocator, ObjectCreationMode mode)
        : MonoBehaviour(allocator, mode), m_Update(this), m_Fixed(this), m_Late(this), m_Fourth(this)
    {
    }
    void AttachToManagers() override
    {
        BehaviourManagerInstance().AddToPendingList(m_Update, 0);
        FixedBehaviourManagerInstance().AddToPendingList(m_Fixed, 0);
        LateBehaviourManagerInstance().AddToPendingList(m_Late, 0);
        // The fourth pass has no override of its own here and shows up as a second "Update" in
        // each frame.
        UpdateManagerInstance().AddToPendingList(m_Fourth, 0);
    }
    // The nodes are members of the script, so it has to leave all four lists before it is
    // destroyed, or the lists would keep links into freed memory.
    void DetachFromManagers() override
    {
        m_Update.RemoveFromList();
        m_Fixed.RemoveFromList();
        m_Late.RemoveFromList();
        m_Fourth.RemoveFromList();
    }
    void Update() override { Record("Update"); }
    void FixedUpdate() override { Record("FixedUpdate"); }
    void LateUpdate() override { Record("LateUpdate"); }

private:
    BehaviourListNode m_Update;
    BehaviourListNode m_Fixed;
    BehaviourListNode m_Late;
    BehaviourListNode m_Fourth;
};

class RecordingPluginTarget : public PluginMessageTarget
{
public:
    PluginMessageDelivery Deliver(const std::string&, const std::string&, const PluginMessageValue&) override
    {
        // The arguments are ignored: Frame queues one message per frame, and the recorded step
        // shows where in the frame the loop delivers it.
        Record("plugin message");
        return kPluginMessageDelivered;
    }
};

bool gDeviceValid = true;

void InstallRecordingHooks()
{
    // This is a reference to the live hook table, so SetUp has to copy the old hooks before
    // calling this function.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.presentFrame = [] { Record("present"); };
    hooks.resetFrameStats = [] { Record("reset frame stats"); };
    hooks.beginFrame = [] { Record("begin frame"); };
    hooks.endFrame = [] { Record("end frame"); };
    // Leaves no step in the list, so a test sees the device check only through the rendering steps
    // that are missing.
    hooks.isDeviceValid = [] { return gDeviceValid; };
    hooks.updateWebStreams = [] { Record("web streams"); };
    hooks.releaseCachedGeometry = [](int) { Record("release cached geometry"); };
    hooks.renderBufferFrameUpdate = [] { Record("render buffers"); };
    hooks.processPendingSceneUpdates = [] { Record("scene updates"); };
    hooks.deleteFrameObjects = [] { Record("delete frame objects"); };
    hooks.animationUpdate = [] { Record("animation"); };
    hooks.audioFixedUpdate = [] { Record("audio fixed"); };
    hooks.audioUpdate = [] { Record("audio"); };
    hooks.audioSetPauseState = [](int state) { gSteps.push_back("audio pause " + std::to_string(state)); };
    hooks.updateAllEmitters = [] { Record("particles"); };
    hooks.updateAllSkins = [] { Record("skins"); };
    hooks.dispatchMouseMessages = [] { Record("mouse messages"); };
    hooks.guiDeliverQueuedEvents = [] { Record("gui events"); };
    hooks.guiRender = [] { Record("gui render"); };
    hooks.renderOffscreenCameras = [] { Record("offscreen cameras"); };
    hooks.renderCameras = [] { Record("cameras"); };
    hooks.updateCaptureScreenshot = [] { Record("screenshot"); };
}

// Receives "OnApplicationPause" on a rigid body; the values go to gPauses.
std::vector<bool> gPauses;
void RecordPause(Object*, int, const MessageData& data)
{
    gPauses.push_back(data.GetBool());
}

class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureSceneEngine();
        gSteps.clear();
        gPauses.clear();
        gDeviceValid = true;
        gFakeRealTime = 10.0;
        // The fake clock is in place before the time manager is made and reset, so the manager has
        // no chance to pick up the real time.
        TimeManager::SetRealTimeFunction(&FakeRealTime);
        // The hooks the engine's systems installed come back after the test.
        m_SavedHooks = GetPlayerLoopHooks();
        InstallRecordingHooks();
        SetPluginMessageTarget(&m_PluginTarget);

        m_Time = Object::Produce<TimeManager>();
        // The step counts expected by the tests rest on this delta: 0.05 s of frame time holds two
        // fixed steps.
        m_Time->SetFixedDeltaTime(0.02f);
        m_Time->ResetTime();
        Place(kTimeManagerSlot, m_Time);
        Place(kInputManagerSlot, Object::Produce<InputManager>());
        Place(kBuildSettingsSlot, Object::Produce<BuildSettings>());
        Place(kDelayedCallManagerSlot, NewTestObject<RecordingDelayedCalls>());
        Place(kPhysicsManagerSlot, Recorder("physics"));
        Place(kNetworkManagerSlot, Recorder("network"));
        Place(kMasterServerInterfaceSlot, Recorder("master server"));
        Place(kSceneSlot, Recorder("scene"));

        m_GameObject = NewActiveGameObject("Player loop");
        m_GameObject->AttachComponent(*NewTestObject<PassBehaviour>());
        // Clears what the loop keeps between frames. The tests count on it, as they expect the
        // global frame count to equal the frames they ran themselves.
        ResetPlayerLoopState();
    }
    void TearDown() override
    {
        // Unpausing comes first, while the build settings are still there: without them a pause
        // change is ignored and a paused state would carry over into the next test.
        PlayerSetPause(kPlayerRunning);
        DestroyGameObjectIfAlive(m_GameObject->GetInstanceID());
        for (int slot : m_Slots)
        {
            // A slot may be empty by now, since one test deletes its build settings itself.
            if (GameManager* manager = GetGlobalManagerIfExists(slot))
                DeleteObject(manager);
        }
        GetPlayerLoopHooks() = m_SavedHooks;
        SetPluginMessageTarget(nullptr);
        TimeManager::SetRealTimeFunction(nullptr);
        GameObject::BuildClassMessageTable();
    }

    // Writes the manager table directly and notes the slot, so TearDown also deletes managers that
    // a test places halfway through.
    void Place(int slot, GameManager* manager)
    {
        GetGlobalManagerTable().managers[slot] = manager;
        m_Slots.push_back(slot);
    }
    RecordingManager* Recorder(const char* name)
    {
        RecordingManager* manager = NewTestObject<RecordingManager>();
        manager->name = name;
        return manager;
    }
    // One frame after realSeconds of real time, with a plugin message queued.
    Steps Frame(double realSeconds)
    {
        gFakeRealTime += realSeconds;
        QueuePluginMessage("Player loop", "OnMessage", "text");
        // Cleared after queueing and just before the loop, so the returned copy holds the steps of
        // this frame only.
        gSteps.clear();
        PlayerLoop(false, true);
        return gSteps;
    }
    // The time manager's first two frames after a reset advance by fixed
    // amounts (none, then 0.02 s); later frames follow the real time.
    void WarmUp()
    {
        Frame(0.0);
        Frame(0.02);
    }
    int Count(const Steps& steps, const std::string& step)
    {
        return int(std::count(steps.begin(), steps.end(), step));
    }

    TimeManager* m_Time = nullptr;
    GameObject* m_GameObject = nullptr;
    std::vector<int> m_Slots;
    RecordingPluginTarget m_PluginTarget;
    PlayerLoopHooks m_SavedHooks;
};
} // namespace

TEST_F(PlayerLoopTest, OneFrameRunsEveryStepInOrderAndTheFirstFramePresentsNothing)
{
    Steps first = Frame(0.0);
    // The first frame has no earlier frame to show, so both steps that come before "begin frame"
    // later on are absent.
    EXPECT_EQ(Count(first, "present"), 0);
    EXPECT_EQ(Count(first, "reset frame stats"), 0);
    EXPECT_EQ(first.front(), "begin frame");
    Frame(0.02);

    // 0.05 s at a fixed delta of 0.02 s: two fixed steps.
    Steps frame = Frame(0.05);
    // The whole list is compared, so a hook called on the wrong manager, such as the scene, which
    // has no entry here, fails the test. Fixed steps fall at 0.04 and 0.06 as the time goes from
    // 0.02 to 0.07. "delayed 2" comes after both Update and LateUpdate, and the "Update" after the
    // plugin message is the fourth behaviour pass.
    Steps expected = {
        "present", "reset frame stats", "begin frame", "web streams", "release cached geometry",
        "render buffers", "delayed 4",
        "physics BeforeFixedSteps",
        "audio fixed", "FixedUpdate", "animation", "physics FixedStep", "delayed 1",
        "audio fixed", "FixedUpdate", "animation", "physics FixedStep", "delayed 1",
        "physics AfterFixedSteps", "gui events", "mouse messages", "Update", "delayed 2",
        "animation", "physics AfterBehaviourUpdate", "network NetworkFrameUpdate",
        "master server NetworkFrameUpdate", "LateUpdate", "delayed 2", "audio", "particles",
        "physics BeforeRendering", "scene updates", "skins", "plugin message", "Update",
        "offscreen cameras", "cameras", "gui render", "delayed 32", "delete frame objects",
        "screenshot", "end frame",
    };
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(GetGlobalFrameCount(), 3);
}

TEST_F(PlayerLoopTest, FixedStepHooksFollowTheGrantedSteps)
{
    WarmUp();
    // A frame too short for a fixed step: no before-steps hook, the after-steps one still.
    Steps shortFrame = Frame(0.01);
    EXPECT_EQ(Count(shortFrame, "physics BeforeFixedSteps"), 0);
    EXPECT_EQ(Count(shortFrame, "physics FixedStep"), 0);
    EXPECT_EQ(Count(shortFrame, "physics AfterFixedSteps"), 1);

    // From 0.03 s to 0.07 s: fixed steps at 0.04 and 0.06.
    Steps longFrame = Frame(0.04);
    EXPECT_EQ(Count(longFrame, "physics BeforeFixedSteps"), 1);
    EXPECT_EQ(Count(longFrame, "physics FixedStep"), 2);
    EXPECT_EQ(Count(longFrame, "FixedUpdate"), 2);
    EXPECT_EQ(Count(longFrame, "physics PausedFrameStep"), 0);
}

TEST_F(PlayerLoopTest, TimeScaleZeroRunsThePausedStepEveryFrameAndNoFixedStep)
{
    WarmUp();
    m_Time->SetTimeScale(0.0f);
    for (int i = 0; i < 3; ++i)
    {
        // At normal scale 0.05 s would bring fixed steps. Here both "Update" passes still run,
        // which gives the count of 2.
        Steps frame = Frame(0.05);
        EXPECT_EQ(Count(frame, "physics PausedFrameStep"), 1);
        EXPECT_EQ(Count(frame, "physics FixedStep"), 0);
        EXPECT_EQ(Count(frame, "Update"), 2);
    }
}

TEST_F(PlayerLoopTest, BatchModeNeitherPresentsNorRenders)
{
    // The first frame never presents, so one runs beforehand; a missing "present" in the next one
    // is then due to batch mode.
    Frame(0.0);
    gFakeRealTime += 0.02;
    gSteps.clear();
    // Called directly because Frame passes false for the batch flag. The clock and the step list
    // are handled by hand for the same reason.
    PlayerLoop(true, true);
    EXPECT_EQ(Count(gSteps, "present"), 0);
    EXPECT_EQ(Count(gSteps, "reset frame stats"), 1);
    EXPECT_EQ(Count(gSteps, "cameras"), 0);
    EXPECT_EQ(Count(gSteps, "skins"), 1);
}

TEST_F(PlayerLoopTest, ALostDeviceSkipsRenderingWithAWarningAndRunsTheRest)
{
    Frame(0.0);
    gDeviceValid = false;
    LogCapture capture;
    Steps frame = Frame(0.02);
    EXPECT_TRUE(capture.Contains("Skipped rendering frame because GfxDevice is in invalid state (device lost)"));
    EXPECT_EQ(Count(frame, "cameras"), 0);
    // Skinning and the BeforeRendering hook are skipped along with the cameras, unlike in batch
    // mode, where skins are still updated.
    EXPECT_EQ(Count(frame, "skins"), 0);
    EXPECT_EQ(Count(frame, "physics BeforeRendering"), 0);
    EXPECT_EQ(Count(frame, "LateUpdate"), 1);
    EXPECT_EQ(frame.back(), "end frame");
}

TEST_F(PlayerLoopTest, ReenteringTheLoopReportsAndReturns)
{
    static int nestedFrames;
    // The lambda captures nothing and so needs a static counter; setting it here keeps the test
    // repeatable within one process.
    nestedFrames = 0;
    GetPlayerLoopHooks().guiRender = [] {
        ++nestedFrames;
        PlayerLoop(false, true);
    };
    LogCapture capture;
    Frame(0.0);
    // The nested call returns before it reaches guiRender; otherwise the hook would run again and
    // the counter would pass 1.
    EXPECT_EQ(nestedFrames, 1);
    EXPECT_EQ(capture.Count("PlayerLoop called recursively!"), 1u);
    // The guard is cleared at the end of the outer frame.
    Frame(0.02);
    EXPECT_EQ(nestedFrames, 2);
    // PlayerLoop was entered four times, but the two nested calls do not count as frames.
    EXPECT_EQ(GetGlobalFrameCount(), 2);
}

TEST_F(PlayerLoopTest, InputStateOfTheFrameIsClearedAtItsEnd)
{
    Frame(0.0);
    InputManager& input = InputManagerInstance();
    input.SetKeyState(323, true);
    input.SetMouseMotion(1.0f, 2.0f, 0.0f);
    // The key was set between frames, so its down state has to last through the next frame and
    // vanish only at that frame's end, while the held state stays.
    EXPECT_TRUE(input.GetKeyDown(323));
    Frame(0.02);
    EXPECT_FALSE(input.GetKeyDown(323));
    EXPECT_TRUE(input.GetKey(323));
    EXPECT_EQ(input.GetMouseMotion(1), 0.0f);

    // A text field taking the keyboard during the frame clears all input.
    GetPlayerLoopHooks().guiRender = [] { InputManagerInstance().SetTextFieldInput(true); };
    Frame(0.02);
    EXPECT_FALSE(input.GetKey(323));
}

TEST_F(PlayerLoopTest, PauseStatesAndOnApplicationPause)
{
    // The callback belongs to the rigid body class, so the message is seen only once such a
    // component is attached. The message table is built after the callback is added.
    GameObject::AddMessageCallback(Rigidbody::kClassID, kOnApplicationPause, &RecordPause,
                                   MessageIdentifier::kBoolParameter);
    GameObject::BuildClassMessageTable();
    ProduceAndAttachComponent(*m_GameObject, Rigidbody::kClassID, nullptr, nullptr);

    // Setting the state it already has sends no message.
    PlayerSetPause(kPlayerRunning);
    EXPECT_TRUE(gPauses.empty());

    PlayerSetPause(kPlayerPausedBySystem);
    EXPECT_EQ(PlayerPauseState(), 2);
    EXPECT_EQ(gPauses, std::vector<bool>({true}));
    // The list has not been cleared since SetUp, so the count covers all pause changes made so
    // far.
    EXPECT_EQ(Count(gSteps, "audio pause 2"), 1);

    // 1 cannot replace the system's pause.
    PlayerSetPause(kPlayerPaused);
    EXPECT_EQ(PlayerPauseState(), 2);
    EXPECT_EQ(gPauses.size(), 1u);

    PlayerSetPause(kPlayerRunning);
    EXPECT_EQ(PlayerPauseState(), 0);
    EXPECT_EQ(gPauses, std::vector<bool>({true, false}));

    PlayerSetPause(kPlayerPaused);
    EXPECT_EQ(PlayerPauseState(), 1);
    // State 1 is taken from running but sends no message. Going on from 1 to 2 does, so the
    // message follows the system's pause and not the plain one.
    EXPECT_EQ(gPauses.size(), 2u);
    PlayerSetPause(kPlayerPausedBySystem);
    EXPECT_EQ(gPauses, std::vector<bool>({true, false, true}));
}

TEST_F(PlayerLoopTest, NoPauseChangeBeforeTheBuildSettingsExist)
{
    // The slot reads as empty after this, and TearDown then skips it.
    DeleteObject(GetGlobalManagerIfExists(kBuildSettingsSlot));
    PlayerSetPause(kPlayerPausedBySystem);
    EXPECT_EQ(PlayerPauseState(), 0);
}

TEST_F(PlayerLoopTest, QuitSetsTheRequestAndTellsTheNetworkUnlessAScriptCancels)
{
    // Without player settings there is nothing to quit.
    EXPECT_TRUE(PlayerRequestQuit(false));
    // The call returns true, yet no quit request is left behind.
    EXPECT_FALSE(InputManagerInstance().GetQuitRequested());

    // Placed only now, so that the check above runs without player settings.
    Place(kPlayerSettingsSlot, Object::Produce<PlayerSettings>());
    GameObject::AddMessageCallback(Rigidbody::kClassID, kOnApplicationQuit,
                                   [](Object*, int, const MessageData&) {
                                       Record("OnApplicationQuit");
                                       // Clearing the request is how a script cancels. It works
                                       // only because the request is set before the message goes
                                       // out and read again afterwards.
                                       InputManagerInstance().SetQuitRequested(false);
                                   },
                                   0);
    GameObject::BuildClassMessageTable();
    ProduceAndAttachComponent(*m_GameObject, Rigidbody::kClassID, nullptr, nullptr);

    gSteps.clear();
    EXPECT_FALSE(PlayerRequestQuit(false));
    // After a cancel neither network manager is told, so the message is the only step.
    EXPECT_EQ(gSteps, Steps({"OnApplicationQuit"}));

    gSteps.clear();
    // With true the scripts still get the message, but their cancel is ignored. Only the two
    // network managers then get BeforeQuit, not the physics or scene recorders.
    EXPECT_TRUE(PlayerRequestQuit(true));
    EXPECT_EQ(gSteps, Steps({"OnApplicationQuit", "network BeforeQuit", "master server BeforeQuit"}));
}
