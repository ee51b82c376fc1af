/*
 * Runs the game frame by frame and keeps the process-wide state around it: pause state, frame
 * counter, target frame rate and the record of the loaded level. PlayerLoop steps the managers and
 * the hook table in a fixed order: present, time, preloading, input, fixed steps, scripts,
 * rendering, end-of-frame upkeep. Quitting goes from PlayerStopForShutdown through
 * PlayerRequestQuit, which the scripts may cancel, to saving the preferences. The state is plain
 * globals without locks, so callers must stay on the main thread.
 */
#include "Runtime/Misc/Player.h"

#include <cmath>
#include <cstdio>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Serialize/NivexWebStream.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PluginMessages.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformClock.h"
#include "Runtime/Utilities/ScratchArena.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Holds a PlayerPauseStates value. PlayerSetPause changes it with messages and hooks;
// PlayerStopForShutdown writes it directly.
int gPauseState = kPlayerRunning;
bool gLoopGuard = false;
// Only the first loop after start-up has no previous image to present.
bool gSkipPresent = true;
int gGlobalFrameCount = 0;
// Stays -1 until someone sets a rate; it is only stored and handed back here, PlayerLoop does not
// read it.
int gTargetFrameRate = -1;
std::string gApplicationFolder;
PlayerLevelRecord gLevelRecord;

inline void CallHook(void (*hook)())
{
    if (hook != nullptr)
        hook();
}

inline void RunDelayedCalls(int modeMask)
{
    if (DelayedCallManager* calls = DelayedCallManagerInstanceIfExists())
        calls->Update(modeMask);
}

// Physics and network hooks run only while their manager exists; the slot is
// read again at every call because callbacks in between may change it.
inline GameManager* Physics()
{
    return GetGlobalManagerIfExists(kPhysicsManagerSlot);
}

inline void NetworkFrameUpdate(int slot)
{
    if (GameManager* manager = GetGlobalManagerIfExists(slot))
        manager->NetworkFrameUpdate();
}
} // namespace

namespace
{
// Only the web stream polling is wired in here; the other entries keep their null defaults until a
// subsystem fills them.
PlayerLoopHooks MakePlayerLoopHooks()
{
    PlayerLoopHooks hooks;
    hooks.updateWebStreams = &NivexWebStream::UpdateAll;
    return hooks;
}
} // namespace

PlayerLoopHooks& GetPlayerLoopHooks()
{
    // Built on the first call, so a subsystem that registers during static initialization already
    // gets a constructed table.
    static PlayerLoopHooks hooks = MakePlayerLoopHooks();
    return hooks;
}

const std::string& GetApplicationFolder()
{
    return gApplicationFolder;
}

void SetApplicationFolder(const std::string& folder)
{
    gApplicationFolder = folder;
}

void ResetPlayerLoopState()
{
    gSkipPresent = true;
    gGlobalFrameCount = 0;
}

int GetGlobalFrameCount()
{
    return gGlobalFrameCount;
}

void UpdateCursorInsideWindow()
{
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    InputManager* input = InputManagerInstanceIfExists();
    if (screen == nullptr || input == nullptr)
        return;
    const Vector2f& mouse = input->GetMousePosition();
    // Both edges count as inside: on a 480 wide screen x = 480 is inside, x = 481 and x = -1 are
    // not. If either manager is missing, the screen keeps its previous flag.
    bool inside = mouse.x >= 0.0f && mouse.x <= float(screen->GetWidth()) && mouse.y >= 0.0f &&
                  mouse.y <= float(screen->GetHeight());
    screen->SetCursorInsideWindow(inside);
}

void RunEndOfFrameDelayedCalls()
{
    RunDelayedCalls(kRunAfterRendering);
}

bool PlayerLoop(bool batch, bool render)
{
    // A callback that calls back into the loop ends here. The guard stays set, because it belongs
    // to the outer frame, which clears it at its own end.
    if (gLoopGuard)
    {
        ErrorString("PlayerLoop called recursively!");
        return true;
    }
    gLoopGuard = true;
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();

    if (!batch)
        UpdateCursorInsideWindow();

    if (!gSkipPresent)
    {
        if (!batch)
            CallHook(hooks.presentFrame);
        CallHook(hooks.resetFrameStats);
    }
    gSkipPresent = false;
    CallHook(hooks.beginFrame);

    // Read once, so the steps of this frame that depend on it agree even if a callback changes the
    // answer halfway.
    bool playing = IsGamePlaying();

    TimeManager* time = TimeManagerInstanceIfExists();
    if (time != nullptr)
        time->Update();

    CallHook(hooks.updateWebStreams);
    PreloadManagerInstance().Update();

    if (time != nullptr)
    {
        // The hook gets the counter's low 16 bits, so a counter of 65537 arrives as 1. The counter
        // advances afterwards even when there is no scene to release geometry for.
        if (hooks.releaseCachedGeometry != nullptr && GetGlobalManagerIfExists(kSceneSlot) != nullptr)
            hooks.releaseCachedGeometry(time->GetCacheFrameCounter() & 0xFFFF);
        time->IncrementCacheFrameCounter();
    }

    CallHook(hooks.renderBufferFrameUpdate);
    CallHook(hooks.garbageCollectTextMeshes);

    if (playing)
    {
        if (InputManager* input = InputManagerInstanceIfExists())
            input->ProcessInput();
    }

    RunDelayedCalls(kRunEarlyInFrame);

    // A time scale within a millionth of zero counts as stopped; 0.0000005 would slip past an
    // exact comparison with 0.
    if (time != nullptr && std::fabs(time->GetTimeScale()) < 1e-6f)
    {
        if (GameManager* physics = Physics())
            physics->PausedFrameStep();
    }

    // StepFixedTime decides how many steps are due, which may be none or several. If it returns
    // true three times while playing, BeforeFixedSteps runs once and FixedStep three times. When
    // not playing, the due steps are still used up, but without any game work.
    int fixedStepCount = 0;
    while (time != nullptr && time->StepFixedTime())
    {
        if (playing)
        {
            if (fixedStepCount == 0)
            {
                if (GameManager* physics = Physics())
                    physics->BeforeFixedSteps();
            }
            CallHook(hooks.audioFixedUpdate);
            // Scripts and animation come before the physics step, so what they change takes part
            // in the simulation of the same step.
            FixedBehaviourManagerInstance().Update();
            CallHook(hooks.animationUpdate);
            if (GameManager* physics = Physics())
                physics->FixedStep();
            RunDelayedCalls(kRunInFixedStep);
        }
        ++fixedStepCount;
    }

    if (playing)
    {
        // Runs in each playing frame, even when no fixed step was due and BeforeFixedSteps was
        // therefore not called.
        if (GameManager* physics = Physics())
            physics->AfterFixedSteps();
    }

    InputManager* input = InputManagerInstanceIfExists();
    // Remembered before the GUI and the scripts run, so that the end of the frame can tell a text
    // field that took the keyboard just now from one that already had it.
    bool textFieldInputBeforeUpdate = input != nullptr && input->GetTextFieldInput();

    // The GUI takes this frame's input events first, so the mouse messages
    // after it know whether a GUI control took or covers this touch; both
    // come after this frame's input and poses and before the scripts read
    // them.
    CallHook(hooks.guiDeliverQueuedEvents);
    if (playing)
        CallHook(hooks.dispatchMouseMessages);

    BehaviourManagerInstance().Update();
    RunDelayedCalls(kRunAfterUpdate);

    if (playing)
    {
        // Animation runs between the normal and the late scripts, so late scripts work with this
        // frame's poses.
        CallHook(hooks.animationUpdate);
        if (GameManager* physics = Physics())
            physics->AfterBehaviourUpdate();
        NetworkFrameUpdate(kNetworkManagerSlot);
        NetworkFrameUpdate(kMasterServerInterfaceSlot);
    }

    LateBehaviourManagerInstance().Update();
    // Uses the same mode as the pass after the normal update, so calls that the steps in between
    // queued for that mode get a turn in this frame too.
    RunDelayedCalls(kRunAfterUpdate);

    CallHook(hooks.audioUpdate);
    CallHook(hooks.updateAllEmitters);

    // Asked once, so skinning and camera rendering in this frame go by the same answer.
    bool deviceValid = hooks.isDeviceValid == nullptr || hooks.isDeviceValid();
    if (playing && render && deviceValid)
    {
        if (GameManager* physics = Physics())
            physics->BeforeRendering();
    }
    CallHook(hooks.processPendingSceneUpdates);
    if (render && deviceValid)
        CallHook(hooks.updateAllSkins);

    DeliverPluginMessages(GetPluginMessageQueue());
    UpdateManagerInstance().Update();

    if (!batch && render && deviceValid)
    {
        CallHook(hooks.renderOffscreenCameras);
        CallHook(hooks.renderCameras);
        CallHook(hooks.guiRender);
        // Part of the rendered branch: batch frames and frames without a valid device do not run
        // these calls, which then wait for a frame that renders.
        RunEndOfFrameDelayedCalls();
        CallHook(hooks.deleteFrameObjects);
    }
    else if (!deviceValid)
    {
        WarningString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
    }

    CallHook(hooks.updateCaptureScreenshot);
    CallHook(hooks.endFrame);
    if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
        screen->Update();
    // Looked up again because scripts and callbacks have run since the pointer was first taken.
    input = InputManagerInstanceIfExists();
    if (input != nullptr)
        input->NextFrame();
    // Goes up only when the frame's work is done, so throughout the first loop after a reset it
    // still reads 0.
    ++gGlobalFrameCount;

    // A text field that took the keyboard this frame starts from clean input.
    if (input != nullptr && input->GetTextFieldInput() && !textFieldInputBeforeUpdate)
        input->ResetAllInput();

    // Scratch memory taken during the frame must not be used past this point.
    GetScratchArena().Reset(false);
    gLoopGuard = false;
    return true;
}

int PlayerPauseState()
{
    return gPauseState;
}

// State 2 can replace 1, and 0 can replace both. Example: 2, then 1, then 0 leaves the player at 2
// after the second call and running after the third. Asking for the current state does nothing.
void PlayerSetPause(int state)
{
    if (state == gPauseState)
        return;
    // A pause of the player's own never replaces one the system asked for.
    if (gPauseState == kPlayerPausedBySystem && state == kPlayerPaused)
        return;
    // Until the build settings manager exists the request is dropped and the state stays as it
    // was.
    if (GetGlobalManagerIfExists(kBuildSettingsSlot) == nullptr)
        return;

    if (GetPlayerLoopHooks().audioSetPauseState != nullptr)
        GetPlayerLoopHooks().audioSetPauseState(state);
    // Keeps the time spent paused from showing up as one huge delta in the next frame.
    if (TimeManager* time = TimeManagerInstanceIfExists())
        time->RequestDeltaReset();

    if (state == kPlayerPausedBySystem)
    {
        if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
        {
            screen->SetCursorInsideWindow(false);
            screen->SetAllowCursorLock(false);
        }
        // Set before the message goes out, so a script that asks for the pause state in its
        // handler sees the new one, and a nested request for the same state returns at once.
        gPauseState = kPlayerPausedBySystem;
        SendMessageToAllGameObjects(kOnApplicationPause, MessageData::FromBool(true));
    }
    else if (state == kPlayerPaused)
    {
        // No message is sent for this state, yet leaving it for 0 still sends false, so scripts
        // can get a false without a true before it.
        gPauseState = kPlayerPaused;
    }
    else
    {
        PauseInputHook();
        gPauseState = kPlayerRunning;
        SendMessageToAllGameObjects(kOnApplicationPause, MessageData::FromBool(false));
    }
}

bool PlayerRequestQuit(bool force)
{
    // Without player settings the quit is granted at once: no message, no network or cursor work,
    // and preloading is not stopped here.
    if (GetGlobalManagerIfExists(kPlayerSettingsSlot) == nullptr)
        return true;

    // The flag works as a vote: it is raised first, a script cancels by clearing it during the
    // message, and it is read back afterwards. Without an input manager nobody can cancel.
    if (InputManager* input = InputManagerInstanceIfExists())
        input->SetQuitRequested(true);
    SendMessageToAllGameObjects(kOnApplicationQuit, MessageData());

    InputManager* input = InputManagerInstanceIfExists();
    if (!force && input != nullptr && !input->GetQuitRequested())
        return false;

    // From here on the quit is settled, so the steps below, which are not undone, must stay after
    // the cancel test.
    if (GameManager* network = GetGlobalManagerIfExists(kNetworkManagerSlot))
        network->BeforeQuit();
    if (GameManager* masterServer = GetGlobalManagerIfExists(kMasterServerInterfaceSlot))
        masterServer->BeforeQuit();

    if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
    {
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(false);
        screen->SetAllowCursorLock(false);
    }
    StopPreloadManager();
    return true;
}

PlayerLevelRecord& GetPlayerLevelRecord()
{
    return gLevelRecord;
}

int GetLoadedLevelIndex()
{
    return gLevelRecord.loadedLevelIndex;
}

std::string GetLoadedLevelName()
{
    BuildSettings* settings = BuildSettingsInstanceIfExists();
    return settings != nullptr ? settings->GetLevelName(gLevelRecord.loadedLevelIndex) : std::string();
}

int GetLevelCount()
{
    BuildSettings* settings = BuildSettingsInstanceIfExists();
    return settings != nullptr ? settings->GetLevelCount() : 0;
}

bool IsLoadingLevel()
{
    return PreloadManagerInstance().IsLoadingOrQueued();
}

void DontDestroyOnLoad(Object& object)
{
    // Stores the instance ID, not a pointer, so the record does not keep the object alive. Marking
    // an object twice adds nothing; PlayerLoadFirstLevel empties the set.
    gLevelRecord.keepSet.insert(object.GetInstanceID());
}

void DontDestroyOnLoadIfPlaying(Object* object)
{
    if (IsGamePlaying() && object != nullptr)
        DontDestroyOnLoad(*object);
}

bool CanStreamedLevelBeLoaded(const std::string& levelName)
{
    PersistentManager* persistent = PersistentManagerInstance();
    // A streamed level is known by its stream's name: level "Forest" counts as loadable once
    // "BuildPlayer-Forest" is loaded.
    return persistent != nullptr && persistent->IsStreamLoaded(StringPrintf("BuildPlayer-%s", levelName.c_str()));
}

bool GetLevelFilePaths(const std::string& levelName, int levelIndex, std::string& levelPath,
                       std::string& sharedAssetsPath, int& outLevelIndex)
{
    // Cleared first, so a failed call leaves empty paths and index -1 instead of a caller's old
    // values.
    levelPath.clear();
    sharedAssetsPath.clear();
    outLevelIndex = -1;

    // Only a lookup by name tries the streamed levels, and they win over a build settings level of
    // the same name. The index handed back stays -1 for them.
    if (levelIndex == -1 && CanStreamedLevelBeLoaded(levelName))
    {
        levelPath = StringPrintf("BuildPlayer-%s", levelName.c_str());
        sharedAssetsPath = StringPrintf("BuildPlayer-%s.sharedAssets", levelName.c_str());
        return true;
    }

    BuildSettings* settings = BuildSettingsInstanceIfExists();
    if (levelIndex == -1 && settings != nullptr)
        levelIndex = settings->FindLevelIndex(levelName);

    // Empty without build settings, so a non-empty path also means that settings is not null; the
    // second error message below relies on this.
    std::string path = settings != nullptr ? settings->GetLevelFileName(levelIndex) : std::string();
    PersistentManager* persistent = PersistentManagerInstance();
    // The file is looked for under its remapped path, but the caller gets the unmapped one. For
    // level 2 the shared assets are "sharedassets2.assets".
    if (!path.empty() && persistent != nullptr && FileExists(persistent->RemapPath(path)))
    {
        levelPath = path;
        outLevelIndex = levelIndex;
        sharedAssetsPath = StringPrintf("sharedassets%d.assets", levelIndex);
        return true;
    }

    ErrorString(StringPrintf("Level '%s' (%d) couldn't be loaded because it has not been added to the build "
                             "settings.\nTo add a level to the build settings use the menu File->Build "
                             "Settings...",
                             levelName.c_str(), levelIndex));
    // A level the build lists whose file is gone: the message above blames
    // the build settings, but the data folder lost a file.
    if (!path.empty() && persistent != nullptr)
        ErrorString("The level file '" + persistent->RemapPath(path) + "' of '" + settings->GetLevelName(levelIndex) +
                    "' is missing; reinstall the game data.");
    return false;
}

int GetTargetFrameRate()
{
    return gTargetFrameRate;
}

void SetTargetFrameRate(int frameRate)
{
    gTargetFrameRate = frameRate;
}

bool GetRunInBackground()
{
    PlayerSettings* settings = PlayerSettingsInstanceIfExists();
    return settings != nullptr && settings->GetRunInBackground();
}

void SetRunInBackground(bool run)
{
    PlayerSettings* settings = PlayerSettingsInstanceIfExists();
    // An unchanged value returns here, so setting true twice does not resume a paused player the
    // second time. Switching to false never touches the pause state.
    if (settings == nullptr || settings->GetRunInBackground() == run)
        return;
    settings->SetRunInBackground(run);
    if (run)
        PlayerSetPause(kPlayerRunning);
}

bool PlayerLoadFirstLevel()
{
    gLevelRecord.loadedLevelIndex = 0;
    gLevelRecord.keepSet.clear();
    FindLevelManagers(std::vector<int>());

    PreloadLevelOperation* operation = PreloadLevelOperation::Create(
        "mainData", "sharedassets0.assets", 0, PreloadLevelOperation::kLoadFirstLevel, true);
    // Blocks until the preload manager has finished everything queued, not just this level.
    PreloadManagerInstance().WaitForAllOperations();
    // The result must be read before Release gives up this reference to the operation.
    const bool loaded = operation != nullptr && !operation->HasFailed();
    if (operation != nullptr)
        operation->Release();

    // Restarts the clock so that the time spent loading does not count as game time.
    if (TimeManager* time = TimeManagerInstanceIfExists())
        time->ResetTime();
    return loaded;
}

namespace
{
bool gStoppingForShutdown = false;
}

bool IsPlayerStoppingForShutdown()
{
    return gStoppingForShutdown;
}

bool PlayerStopForShutdown(bool force)
{
    // Written directly instead of through PlayerSetPause, so scripts get the quit message without
    // a pause message before it. A cancelled quit sets the player to running, whatever its state
    // was before.
    gPauseState = kPlayerPausedBySystem;
    // Must be raised before the quit message, because a script may ask to exit from inside its
    // handler.
    gStoppingForShutdown = true;
    if (!PlayerRequestQuit(force))
    {
        gStoppingForShutdown = false;
        gPauseState = kPlayerRunning;
        return false;
    }

    ReleasePreloadManager();
    // Saved after the quit message, so values that scripts store in their quit handlers are
    // included.
    PlayerPrefs::Sync();
    return true;
}
