// Internal-call bodies of the scripts' Application class: levels, quitting,
// paths, platform facts, settings and the web page bridge. The log-callback
// switch lives with the base bindings.

#include <cstdio>
#include <cstdlib>

#include "Runtime/BaseClasses/VersionNumber.h"
#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ApplicationFolders.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Camera/CaptureScreenshot.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformClock.h"
#include "Runtime/Utilities/ProcessExit.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The version scripts read through get_nivexVersion. It is a constant of the player, while
// GetBuildNivexVersion below answers from the build settings, so the two come from separate
// sources.
const char* const kEngineVersion = "3.3.0f4";
// The fixed answer of get_platform; nothing is asked of the device at run time.
const int kIPhonePlayerPlatform = 8;
// The language the platform reports to scripts.
const int kSystemLanguage = 40;
} // namespace

extern "C" int Application_CUSTOM_get_loadedLevel()
{
    return GetLoadedLevelIndex();
}

extern "C" MonoString* Application_CUSTOM_get_loadedLevelName()
{
    return StdStringToManagedString(GetLoadedLevelName());
}

extern "C" int Application_CUSTOM_get_levelCount()
{
    return GetLevelCount();
}

extern "C" mono_bool Application_CUSTOM_get_isLoadingLevel()
{
    return IsLoadingLevel() ? 1 : 0;
}

// Indexes run from 0 to the level count less one: with three levels 0, 1 and 2 answer 1, while -1
// and 3 answer 0.
extern "C" mono_bool Application_CUSTOM_CanStreamedLevelBeLoaded(int index)
{
    return index >= 0 && index < GetLevelCount() ? 1 : 0;
}

// A level of the build, as by index, or one a downloaded stream brought.
extern "C" mono_bool Application_CUSTOM_CanStreamedLevelBeLoadedByName(MonoString* name)
{
    const std::string levelName = ManagedStringToStdString(name);
    // The build settings may not exist, in which case only the streamed-level check decides. The
    // null test has to stay in front of FindLevelIndex.
    BuildSettings* settings = BuildSettingsInstanceIfExists();
    // The conditional operator binds weaker than ||, so both checks together choose between 1 and
    // 0. A level found in the build settles the answer without the streamed check being called.
    return (settings != nullptr && settings->FindLevelIndex(levelName) != -1) || CanStreamedLevelBeLoaded(levelName) ? 1 : 0;
}

// Every level of the build is on the device in full.
extern "C" float Application_CUSTOM_GetStreamProgressForLevel(int index)
{
    // There is no partial progress: an index of the build gives 1.0 and one outside it 0.0, by the
    // same range test as CanStreamedLevelBeLoaded.
    return index >= 0 && index < GetLevelCount() ? 1.0f : 0.0f;
}

// The name is not looked at, so the answer is the same for every string.
extern "C" float Application_CUSTOM_GetStreamProgressForLevelByName(MonoString*)
{
    return 1.0f;
}

// Constant, in keeping with the progress functions above, which know no partly loaded level.
extern "C" int Application_CUSTOM_get_streamedBytes()
{
    return 0;
}

// Null, after the loader's error, for a level the build does not have.
extern "C" MonoObject* Application_CUSTOM_LoadLevelAsync(MonoString* name, int index, mono_bool additive,
                                                         mono_bool mustCompleteNextFrame)
{
    std::string levelName = ManagedStringToStdString(name);
    std::string levelPath;
    std::string sharedAssetsPath;
    // Starts out as the script's index, so it holds a defined value before the lookup is handed
    // it. The operation is created with this variable, not with the index parameter.
    int levelIndex = index;
    // Both paths are empty until this call has filled them, so it has to succeed before the
    // operation is created. On failure nothing has been allocated or queued yet, and the plain
    // return leaves nothing to undo.
    if (!GetLevelFilePaths(levelName, index, levelPath, sharedAssetsPath, levelIndex))
        return nullptr;
    // The two mono_bool flags are compared with 0 rather than with 1, so any nonzero value from
    // managed code counts as true.
    PreloadLevelOperation* operation = PreloadLevelOperation::Create(
        levelPath, sharedAssetsPath, levelIndex,
        additive != 0 ? PreloadLevelOperation::kLoadLevelAdditive : PreloadLevelOperation::kLoadLevel,
        mustCompleteNextFrame != 0);
    // Without an operation there is nothing for a handle to own, so the script gets null here too.
    if (operation == nullptr)
        return nullptr;
    // The handle takes over the creator's reference.
    return NewManagedAsyncOperation(operation);
}

extern "C" void Application_CUSTOM_Quit()
{
    // Quitting is only a request stored in the input manager. The call returns at once, script
    // code after it still runs, and Application_CUSTOM_CancelQuit can take the request back.
    // Without an input manager nothing happens.
    if (InputManager* input = InputManagerInstanceIfExists())
        input->SetQuitRequested(true);
}

extern "C" void Application_CUSTOM_CancelQuit()
{
    // Clears the same flag that Application_CUSTOM_Quit sets, so it helps only as long as the
    // request has not been acted on.
    if (InputManager* input = InputManagerInstanceIfExists())
        input->SetQuitRequested(false);
}

extern "C" mono_bool Application_CUSTOM_get_isPlaying()
{
    return IsGamePlaying() ? 1 : 0;
}

extern "C" mono_bool Application_CUSTOM_get_isEditor()
{
    // A player build is never the editor, so scripts that branch on this take their player path.
    return 0;
}

extern "C" mono_bool Application_CUSTOM_get_isWebPlayer()
{
    return 0;
}

extern "C" mono_bool Application_CUSTOM_get_webSecurityEnabled()
{
    return 0;
}

extern "C" int Application_CUSTOM_get_platform()
{
    return kIPhonePlayerPlatform;
}

extern "C" MonoString* Application_CUSTOM_get_nivexVersion()
{
    return CStringToManagedString(kEngineVersion);
}

extern "C" int Application_CUSTOM_GetBuildNivexVersion()
{
    BuildSettings* settings = BuildSettingsInstanceIfExists();
    // 0 stands for a player without build settings.
    return settings != nullptr ? settings->numericVersion : 0;
}

extern "C" int Application_CUSTOM_GetNumericNivexVersion(MonoString* version)
{
    return int(VersionStringToNumber(ManagedStringToStdString(version)));
}

extern "C" int Application_CUSTOM_get_systemLanguage()
{
    return kSystemLanguage;
}

// The data folder the player runs, whatever its name.
extern "C" MonoString* Application_CUSTOM_get_dataPath()
{
    return StdStringToManagedString(GetBaseDirectory());
}

extern "C" MonoString* Application_CUSTOM_get_persistentDataPath()
{
    // Not a plain read: the function behind it creates the folder when needed, so a script can
    // cause disk work here.
    return StdStringToManagedString(GetPersistentDataPath());
}

extern "C" MonoString* Application_CUSTOM_get_temporaryCachePath()
{
    return StdStringToManagedString(GetTemporaryCachePath());
}

// Strings of the page that embeds a web player; this player has no page.
extern "C" MonoString* Application_CUSTOM_get_absoluteURL()
{
    return StdStringToManagedString(std::string());
}

extern "C" MonoString* Application_CUSTOM_get_srcValue()
{
    return StdStringToManagedString(std::string());
}

extern "C" MonoString* Application_CUSTOM_get_webSecurityHostUrl()
{
    return StdStringToManagedString(std::string());
}

extern "C" void Application_CUSTOM_OpenURL(MonoString* url)
{
    OpenURLInSystem(ManagedStringToStdString(url));
}

extern "C" void Application_CUSTOM_Internal_ExternalCall(MonoString* script)
{
    // There is no page to run the script text, so it is only logged. The text is passed as an
    // argument and not as the format, so a percent sign in it is printed as it stands.
    LogString(StringPrintf("External Call: %s", ManagedStringToStdString(script).c_str()));
}

extern "C" void Application_CUSTOM_CaptureScreenshot(MonoString* filename)
{
    std::string name = ManagedStringToStdString(filename);
    // An empty name queues nothing. Otherwise the picture is not taken here: the name waits for
    // the frame's screenshot step, so the file does not exist yet when the call returns.
    if (!name.empty())
        QueueScreenshot(name);
}

extern "C" mono_bool Application_CUSTOM_get_runInBackground()
{
    return GetRunInBackground() ? 1 : 0;
}

extern "C" void Application_CUSTOM_set_runInBackground(mono_bool value)
{
    SetRunInBackground(value != 0);
}

extern "C" int Application_CUSTOM_get_targetFrameRate()
{
    return GetTargetFrameRate();
}

extern "C" void Application_CUSTOM_set_targetFrameRate(int value)
{
    SetTargetFrameRate(value);
}

extern "C" int Application_CUSTOM_get_backgroundLoadingPriority()
{
    // The value lives in the preload manager alone; no copy is kept here that could fall out of
    // step.
    return PreloadManagerInstance().GetThreadPriority();
}

extern "C" void Application_CUSTOM_set_backgroundLoadingPriority(int value)
{
    PreloadManager& preload = PreloadManagerInstance();
    // A script may assign the same priority every frame; the comparison keeps such writes from
    // reaching the preload manager's setter.
    if (preload.GetThreadPriority() != value)
        preload.SetThreadPriority(value);
}

extern "C" void Application_CUSTOM_DontDestroyOnLoad(MonoObject* target)
{
    // The looked-up pointer is passed on without a test here, so the callee has to cope with a
    // managed object that has no native side.
    DontDestroyOnLoadIfPlaying(NativeObjectFromManagedIfExists(target));
}

// Ends or breaks the player on purpose, by mode: 0 and 2 leave the process with exit status 1, 1
// reports a fatal error through the log, and any other value does nothing.
extern "C" void Application_CUSTOM_CommitSuicide(int mode)
{
    if (mode == 0 || mode == 2)
    {
        ExitProcess(1);
    }
    if (mode == 1)
        NIVEX_REPORT("Intentionally caused fatal error", kLogModeClassIDConflict);
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Application.entries.inc"
