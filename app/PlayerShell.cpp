#include "app/PlayerShell.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Device/DesktopAlertPresenter.h"
#include "Platform/Device/SDLKeyboardPlatform.h"
#include "Platform/Device/SDLScreenSaver.h"
#include "Platform/Device/SystemURLOpener.h"
#include "Platform/GL/GLESSystemFunctions.h"
#include "Platform/Http/CurlHttpTransport.h"
#include "Platform/Image/LibraryImageCodec.h"
#include "Platform/Image/PNGFile.h"
#include "Platform/Audio/OpenALAudioKit.h"
#include "Platform/Movie/FFmpegMoviePlayer.h"
#include "Platform/Network/ENetNetKit.h"
#include "Platform/Prefs/FilePrefsStore.h"
#include "Platform/Prefs/PrefsFileLock.h"
#include "Platform/Shell/OffscreenSurfaceStart.h"
#include "Platform/Shell/SDLWindowSurface.h"
#include "Platform/Shell/ShellSurface.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Device/OnScreenKeyboard.h"
#include "Runtime/Device/ReviewPrompt.h"
#include "Runtime/Misc/ApplicationFolders.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/MovieFrameDrawer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Camera/CaptureScreenshot.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Startup/GameFileChecks.h"
#include "Runtime/Startup/PlayerStartup.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/GameFileDigests.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/QuitHold.h"

namespace
{
std::unique_ptr<GLSurface> gMainSurface;
// A headless run's surface, begun once the managed runtime has started.
OffscreenSurfaceStart gOffscreenSurfaceStart;
DesktopAlertPresenter* gAlertPresenter = nullptr;
FilePrefsStore* gPrefsStore = nullptr;
// Held for the whole run: released by the kernel when the process ends.
PrefsFileLock gPrefsLock;
std::map<int, std::string> gScreenshots;
// The play script's shot of the coming frame; empty for none.
std::string gRequestedScreenshot;
bool gEngineInitialized = false;
ShellStartup gStartup;
// What the last present read of the device's statistics.
GfxDeviceStats::DrawStats gPresentedFrameStats;
// Frames drawn so far, by the player loop or by a playing movie: what
// --screenshot counts.
int gDrawnFrames = 0;
FFmpegMoviePlayer* gMoviePlayer = nullptr;
// The sample count last asked of the main surface (which may have taken
// another one): a new wish rebuilds it once, a refused one is not retried.
int gSurfaceSamplesWished = 0;
MovieFrameDrawer gMovieDrawer;
// Whether the window's first frame has been presented (and said).
bool gFirstFrameShown = false;
// A window was asked for and could not be made; its line is said.
bool gWindowRefused = false;

// Movies play over FFmpeg; their sound goes to the audio manager's system,
// under its master group (the listener volume applies).
void InstallMoviePlayer(bool waitsForDecoder)
{
    static FFmpegMoviePlayer player;
    player.SetWaitsForDecoder(waitsForDecoder);
    player.SetSoundOutput([](AudioKit::System*& system, AudioKit::ChannelGroup& group) {
        AudioManager* manager = AudioManagerInstanceIfExists();
        if (manager == nullptr || manager->GetSystem() == nullptr)
            return false;
        system = manager->GetSystem();
        group = manager->GetMasterGroup();
        return true;
    });
    gMoviePlayer = &player;
    SetMoviePlatform(&player);
}

void PrintFailure(const char* message)
{
    std::fputs(message, stdout);
    std::fflush(stdout);
}

void WriteNumberedScreenshot(int frame);

// Shows the drawn frame. The window's first one on screen is said once:
// until then a launcher cannot tell a game in its window from one still
// starting (tools/run-game.sh waits for the line).
void PresentMainSurface()
{
    if (!gMainSurface->Present())
    {
        std::printf("Failed to %s. Called from %s\n", "swap renderbuffer", "PresentSurface");
        return;
    }
    if (gMainSurface->HasWindow() && !gFirstFrameShown)
    {
        gFirstFrameShown = true;
        std::printf("The window on display '%s' shows its first frame.\n", WindowDisplayName().c_str());
        std::fflush(stdout);
    }
}

// The main surface's picture as a PNG file; false (reported once) when it
// cannot be read or written. The writer names its own reason.
bool WriteSurfacePNG(const std::string& path)
{
    std::vector<unsigned char> pixels;
    if (gMainSurface == nullptr || !gMainSurface->ReadPixels(pixels))
    {
        std::printf("Could not write the screenshot %s: the frame's pixels could not be read\n", path.c_str());
        std::fflush(stdout);
        return false;
    }
    return WritePNGFile(path, gMainSurface->GetWidth(), gMainSurface->GetHeight(), pixels.data());
}

// After the frame is drawn and before it is presented: the colour buffer
// still holds it. A script's request first, then the --screenshot counts,
// then the play script's shot.
void CaptureScreenshot()
{
    UpdateCaptureScreenshot();
    WriteNumberedScreenshot(++gDrawnFrames);
    if (!gRequestedScreenshot.empty())
    {
        if (WriteSurfacePNG(gRequestedScreenshot))
        {
            std::printf("Screenshot written to %s\n", gRequestedScreenshot.c_str());
            std::fflush(stdout);
        }
        gRequestedScreenshot.clear();
    }
}

// The --screenshot file of this drawn frame, when one was asked for.
void WriteNumberedScreenshot(int frame)
{
    std::map<int, std::string>::iterator it = gScreenshots.find(frame);
    if (it == gScreenshots.end() || gMainSurface == nullptr)
        return;
    if (WriteSurfacePNG(it->second))
    {
        std::printf("Screenshot of frame %d written to %s\n", it->first, it->second.c_str());
        std::fflush(stdout);
    }
}

// What the main surface is asked for: the start-up's size, the quality
// level's sample count (none before the engine has started), the product's
// name as the window's title once the player settings are read.
GLSurfaceRequest MainSurfaceRequest()
{
    GLSurfaceRequest request;
    request.width = gStartup.width;
    request.height = gStartup.height;
    request.samples = ShellMSAASampleCount(0);
    PlayerSettings* settings = PlayerSettingsInstanceIfExists();
    if (settings != nullptr && !settings->productName.empty())
        request.title = settings->productName;
    return request;
}

// The rendering surface in place of the phone's window and GL view, then
// the device on its context; the screen manager takes the surface's size.
// A window is made here, on the main thread, as the windowing system wants;
// an off-screen surface was begun at start-up and is taken over here.
GfxDevice* ShellCreateGfxDevice()
{
    const ShellStartup& startup = gStartup;
    const GLSurfaceRequest request = MainSurfaceRequest();
    gSurfaceSamplesWished = request.samples;
    std::string windowFailure;
    gMainSurface = gOffscreenSurfaceStart.IsBegun() ? gOffscreenSurfaceStart.Take()
                                                    : CreateShellSurface(request, startup.headless, &windowFailure);
    // A window asked for and not had ends the start with one line: the game
    // never plays where nobody sees it.
    if (gMainSurface == nullptr && !startup.headless)
    {
        gWindowRefused = true;
        const std::string display = WindowDisplayName();
        PrintFailure(("No window can be opened " +
                      (display.empty() ? std::string("without a display") : "on display '" + display + "'") +
                      " (" + windowFailure + "); run with --headless to play without one.\n")
                         .c_str());
        return nullptr;
    }
    if (gMainSurface == nullptr)
        return nullptr;
#ifdef NDEBUG
    InstallSystemGLES(false);
#else
    // Debug builds report every GL error with the call that raised it.
    InstallSystemGLES(true);
#endif
    // Surface events are already in pixels.
    SetTouchViewAvailable(true);
    // The window's keyboard edits through SDL's text input; an off-screen
    // surface has no keyboard to offer unless the run scripts one.
    if (startup.keyboard != nullptr)
        SetKeyboardPlatform(startup.keyboard);
    else if (!startup.headless)
        InstallSDLKeyboardPlatform();
    if (!startup.headless)
        InstallSDLScreenSaverControl();
    SetTouchContentScale(1.0f);
    if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
    {
        screen->SetPhysicalSize(gMainSurface->GetWidth(), gMainSurface->GetHeight());
        screen->TellWindowRect();
    }

    GfxDevice* device = CreateGfxDevice();
    device->SetViewport(0, 0, gMainSurface->GetWidth(), gMainSurface->GetHeight());
    SetGfxPresentFunction(&ShellPresentFrame);
    SetGfxResolveMSAAFunction(&NivexResolveMSAA);
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    InstallCameraRenderHooks();
    InstallCaptureScreenshotHooks();
    hooks.updateCaptureScreenshot = &CaptureScreenshot;
    return device;
}

// One preferences file per product, opened once the player settings that
// name it are read (the quality settings read their preference on load).
// False when another player runs on the file, or when no lock can be had: this
// one has then read and written nothing of it, and must not start.
bool OpenPlayerPrefs()
{
    PlayerSettings* settings = PlayerSettingsInstanceIfExists();
    std::string application = settings != nullptr && !settings->productName.empty() ? settings->productName
                                                                                      : std::string("Nivex Player");
    std::string path = !gStartup.prefsFile.empty() ? MakeAbsolutePath(gStartup.prefsFile)
                                                   : GetPlayerPrefsFilePath(GetUserDataFolder(), application);
    if (path.empty())
        return true;
    // Where no lock can be had (the file is a folder, or another user's
    // that this one cannot read), a second player on the file could not be
    // kept out, and each would save over the other's wins: the player is
    // refused as a second one is, before it reads or writes anything, and
    // the line says how to run it on a file of its own. A folder that
    // cannot be made holds no file to share or to lose, and a file that
    // does not answer must not be saved over: the player runs without
    // saving, and says so once. A file no save of this player can replace
    // (immutable, or read-only where only writable files lock), or in a
    // folder where no save can be made, is refused with its true reason and
    // how to mend it; so is a folder, a pipe or a device at the name.
    bool locked = false;
    switch (gPrefsLock.Take(path))
    {
        case PrefsFileLock::kTaken:
            locked = true;
            break;
        case PrefsFileLock::kNoFolder:
            PlayerPrefs::TurnOffSaving(gPrefsLock.GetFailure());
            break;
        case PrefsFileLock::kUnreadable:
            LeavePlayerPrefsFileUnread(path, gPrefsLock.GetFailure());
            break;
        case PrefsFileLock::kHeldElsewhere:
            PrintFailure(("Another Nivex player is using the preferences file '" + path +
                          "'; close it first, or give each player a file of its own with --prefs FILE.\n")
                             .c_str());
            return false;
        case PrefsFileLock::kNotAFile:
            PrintFailure(("The preferences file '" + path + "' is " + gPrefsLock.GetFailure() +
                          ", not a file: move it away, or give this player a file of its own with --prefs FILE.\n")
                             .c_str());
            return false;
        case PrefsFileLock::kNotWritable:
            PrintFailure(("The preferences file '" + path + "' " + gPrefsLock.GetFailure() +
                          ", or give this player a file of its own with --prefs FILE.\n")
                             .c_str());
            return false;
        case PrefsFileLock::kUnavailable:
            PrintFailure(("The preferences file '" + path + "' cannot be locked (" + gPrefsLock.GetFailure() +
                          "), so another player could save over this one's wins; give this player a file of its "
                          "own with --prefs FILE.\n")
                             .c_str());
            return false;
    }
    // Scripts keep their files beside the preferences, in the product's
    // folder (whose name the preferences path has made safe).
    std::string productFolder = path.substr(0, path.rfind('/'));
    SetApplicationDataFolders(productFolder, PathJoin(productFolder, "Cache"));
    // Downloaded bundles are cached in "Nivex" beside the scripts' files.
    SetCacheRoot(PathJoin(productFolder, "Nivex"));
    gPrefsStore = new FilePrefsStore();
    if (locked)
        gPrefsStore->SetLock(&gPrefsLock);
    // Unlocked, the run saves nothing, and reads nothing either: whatever
    // the file holds is left to a run that can save it.
    if (locked)
        gPrefsStore->Open(path);
    SetPlayerPrefsStore(gPrefsStore);
    return true;
}

// False with the system's reason when the data folder's path cannot be
// followed (a link loop, a name too long, a folder that may not be
// entered): "does not exist" would be untrue of each.
bool CanFollowDataFolderPath(const std::string& folder, std::string& reason)
{
    struct stat info;
    if (stat(folder.c_str(), &info) != 0)
    {
        reason = std::strerror(errno);
        return errno == ENOENT || errno == ENOTDIR;
    }
    if (!S_ISDIR(info.st_mode))
        return true;
    DIR* opened = opendir(folder.c_str());
    if (opened == nullptr)
    {
        reason = std::strerror(errno);
        return false;
    }
    closedir(opened);
    return true;
}

int OrientationFromSettings(int defaultScreenOrientation)
{
    switch (defaultScreenOrientation)
    {
        case 0: return kPortrait;
        case 1: return kPortraitUpsideDown;
        case 2: return kLandscapeRight;
        case 3: return kLandscapeLeft;
        // A value outside the four would leave the screen without an
        // orientation and scripts with its sides swapped: the setting's
        // default, portrait, stands in for it.
        default: return kPortrait;
    }
}
} // namespace

DesktopAlertPresenter& ShellAlertPresenter()
{
    if (gAlertPresenter == nullptr)
        gAlertPresenter = &InstallDesktopAlertPresenter();
    return *gAlertPresenter;
}

GLSurface* GetMainSurface()
{
    return gMainSurface.get();
}

bool ShellIsEngineInitialized()
{
    return gEngineInitialized;
}

bool ShellInitApplication(const ShellStartup& startup)
{
    // A quit signal waits for the start-up's engine steps, however slow the
    // machine (the watchdog does not count meanwhile); not for the first
    // level, whose scripts may never return.
    std::optional<QuitHold> startingUp;
    startingUp.emplace("the start-up's engine steps");
    gScreenshots = startup.screenshots;
    gStartup = startup;
    CreateScreenManager();
    // Scripts may open URLs or ask for a review from their first frame on.
    if (startup.logOpenedURLs)
        InstallLoggingURLOpener();
    else
        InstallDesktopURLOpener();
    ShellAlertPresenter().SetAnswer(startup.reviewAnswer);
    SetPlayerResumeFunction([] { ShellSetPaused(false); });
    // The network manager made from "mainData" takes its peer from this kit.
    static ENetNetKit networkKit;
    InstallNetKit(&networkKit);
    // The audio manager made from "mainData" starts its system on this kit;
    // for a sound file on its 16-bit output, mixed when the frames ask.
    static OpenALAudioKit audioKit(startup.rendersSoundByCall ? AudioKit::kOutputRenderPCM16ByCall
                                                              : AudioKit::kOutputAutoDetect);
    InstallAudioKit(&audioKit);
    // Images from downloads, bundles and scripts decode through libpng and libjpeg.
    InstallLibraryImageCodec();
    // Scripts' downloads run over libcurl, pumped by the run loop.
    InstallCurlHttpTransport();
    InstallMoviePlayer(startup.fixedClock);

    // Said before the start-up's own failure line, which names no file.
    std::string unreachable;
    if (!CanFollowDataFolderPath(startup.dataFolder, unreachable))
    {
        // Nothing past a path that cannot be followed is worth naming.
        PrintFailure(("   The data folder " + startup.dataFolder + " cannot be opened: " + unreachable + "\n").c_str());
        return false;
    }
    if (!DirectoryExists(startup.dataFolder))
        PrintFailure(("   The data folder " + startup.dataFolder +
                      (FileExists(startup.dataFolder) ? " is not a folder\n" : " does not exist\n"))
                         .c_str());
    else if (!FileExists(PathJoin(startup.dataFolder, "mainData")))
    {
        // Something at the name that is no regular file is named for what
        // it is, and ends the start at once: nothing else is read.
        RegularFileReader mainData;
        if (!mainData.Open(PathJoin(startup.dataFolder, "mainData")) &&
            mainData.GetFailure() != RegularFileReader::kMissing)
        {
            PrintFailure((DescribeUnreadableGameFile("mainData", mainData.GetReason()) + "\n").c_str());
            return false;
        }
        PrintFailure(("   The data folder " + startup.dataFolder + " holds no game (no mainData)\n").c_str());
    }
    // Before anything of the folder is read: the script runtime's start
    // would abort the process on the path it is given, its Managed folder.
    else if (!ScriptRuntimeTakesPath(PathJoin(startup.dataFolder, "Managed")))
    {
        PrintFailure(("   The data folder " + startup.dataFolder +
                      " cannot be used: its path is not UTF-8 text, which the script runtime needs (rename or "
                      "move the folder)\n")
                         .c_str());
        return false;
    }
    // Every game file is checked against the folder's digest list: the
    // serialized files as they are first opened, "mainData" among the first;
    // the rest (the assemblies, their symbols, the runtime's configuration)
    // all here, on the main thread, before the runtime opens any, since it
    // would abort the process on many a damaged image instead of failing.
    std::string refusal = ReadGameFileDigests(startup.dataFolder);
    if (!refusal.empty())
    {
        PrintFailure(refusal.c_str());
        return false;
    }
    if (!PlayerInitEngineNoGraphics(startup.dataFolder, startup.applicationFolder))
    {
        // A file's own line says it all: one line, not three.
        if (!IsMainDataRefusalSaid())
            PrintFailure("   engine intialization failed\n");
        return false;
    }
    std::string managedFolder = PathJoin(startup.dataFolder, "Managed");
    refusal = CheckGameFilesListed();
    if (refusal.empty())
        refusal = CheckStartupGameFiles();
    if (!refusal.empty())
    {
        PrintFailure(refusal.c_str());
        return false;
    }
    // A crash inside the runtime leaves its summary on standard error and
    // no report file in whatever folder the player was started from.
    setenv("MONO_CRASH_NOFILE", "1", 1);
    if (!FileExists(PathJoin(managedFolder, "mscorlib.dll")) ||
        !StartMonoRuntime(std::vector<std::string>(1, managedFolder), managedFolder))
    {
        PrintFailure("   mono intialization failed\n");
        return false;
    }
    // Headless, the surface needs nothing the engine's next steps make (its
    // title shows nowhere): the GL driver loads meanwhile. Not before the
    // runtime starts: while one thread loads a library no other can start a
    // thread, and the runtime starts several.
    if (startup.headless)
        gOffscreenSurfaceStart.Begin(MainSurfaceRequest());
    if (!OpenPlayerPrefs())
        return false;
    SetShellCreateGfxDeviceFunction(&ShellCreateGfxDevice);
    if (!InitializeGfxDevice())
    {
        if (!gWindowRefused)
            PrintFailure("   gfx device intialization failed\n");
        return false;
    }
    if (!PlayerInitEngineGraphics())
    {
        PrintFailure("   gfx intialization failed\n");
        return false;
    }
    // The scripts are loaded with the engine's graphics. A game whose
    // scripts did not load never restored what it saved: its saves would
    // write that over the player's progress.
    if (MonoManager* scripts = MonoManagerInstanceIfExists())
        for (const std::string& failed : scripts->GetFailedAssemblies())
            PlayerPrefs::TurnOffSaving("the game's script file " + failed + " failed to load");
    InputStart();
    startingUp.reset();
    // The game cannot start without its first level; its error names the file.
    if (!PlayerLoadFirstLevel())
        return false;

    if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
    {
        PlayerSettings* settings = PlayerSettingsInstanceIfExists();
        screen->SetScreenOrientation(OrientationFromSettings(settings != nullptr ? settings->defaultScreenOrientation : 0));
    }
    ResetPlayerLoopState();
    GetGfxDevice().GetFrameStats().MeasureTime(true);
    // On a fixed clock a background load takes the same frames on a busy
    // machine as on an idle one: the run is the same run every time.
    if (startup.fixedClock)
        PreloadManagerInstance().SetEveryFrameWaits(true);
    gEngineInitialized = true;
    return true;
}

namespace
{
float gWheelNotches = 0.0f;
}

void ShellScrollWheel(float notches)
{
    gWheelNotches += notches;
}

void ShellUpdateInput()
{
    const float wheel = gWheelNotches;
    gWheelNotches = 0.0f;
    if (PlayerPauseState() != kPlayerRunning)
        return;
    TouchesEndFrame();
    // After the touches, whose mouse emulation sets the movement afresh.
    InputManager* input = InputManagerInstanceIfExists();
    if (wheel != 0.0f && input != nullptr)
        input->SetMouseMotion(input->GetMouseMotion(0), input->GetMouseMotion(1), wheel);
}

bool ShellRunFrame()
{
    // An alert a script raised is answered between frames, as the phone's
    // run loop answers it, and may resume a paused player.
    if (gAlertPresenter != nullptr)
        gAlertPresenter->AnswerQueuedAlert();
    if (PlayerPauseState() != kPlayerRunning)
        return false;
    PlayerLoop(false, true);
    InputManager* input = InputManagerInstanceIfExists();
    return input != nullptr && input->GetQuitRequested();
}

void ShellSetPaused(bool paused)
{
    // A playing movie holds the pause until it ends, whatever the window does.
    if (!paused && IsMoviePlaying())
        return;
    PlayerSetPause(paused ? kPlayerPausedBySystem : kPlayerRunning);
    PlayerPrefs::Sync();
}

void ShellRunMovieFrame()
{
    MovieUpdate(TimeManager::GetRealTime());
    ++gDrawnFrames;
    if (!IsMoviePlaying())
    {
        gMovieDrawer.Release();
        return;
    }
    // Headless, frames are only drawn for a screenshot.
    const bool screenshot = gScreenshots.count(gDrawnFrames) != 0;
    if (gMainSurface == nullptr || (!gMainSurface->HasWindow() && !screenshot))
        return;
    const MovieRequest& request = GetPlayingMovieRequest();
    const MovieVideoFrame* frame = gMoviePlayer != nullptr ? gMoviePlayer->GetCurrentFrame() : nullptr;
    gMovieDrawer.Draw(frame != nullptr ? frame->rgba.data() : nullptr, frame != nullptr ? frame->width : 0,
                      frame != nullptr ? frame->height : 0, gMoviePlayer != nullptr ? gMoviePlayer->GetFrameSerial() : 0,
                      request.backgroundColor, request.scalingMode, gMainSurface->GetWidth(), gMainSurface->GetHeight());
    WriteNumberedScreenshot(gDrawnFrames);
    if (gMainSurface->HasWindow())
        PresentMainSurface();
}

void ShellQuit()
{
    // The movie's sound stops before the audio kit closes.
    if (gMoviePlayer != nullptr)
        gMoviePlayer->ReleaseMovie();
    PlayerShutdown(true, true);
    ReleaseGfxDevice();
    if (gMainSurface != nullptr)
        gMainSurface->Destroy();
}

void ShellStopThreads()
{
    if (gMoviePlayer != nullptr)
        gMoviePlayer->ReleaseMovie();
    if (gOffscreenSurfaceStart.IsBegun())
        gOffscreenSurfaceStart.Take();
    // Closed, the device's own mixing thread ends too; a system the
    // manager does not hold stops its thread.
    if (AudioManager* audio = AudioManagerInstanceIfExists())
        audio->CloseKit();
    OpenALAudioKit::StopOutputThreads();
}

void ShellRequestScreenshot(const std::string& path)
{
    gRequestedScreenshot = path;
}

// The review prompt as managed code imports it by name ("__Internal"): the
// player exports its symbols for this.
extern "C" __attribute__((visibility("default"))) void _askForReview(const char* title, const char* message,
                                                                     const char* storeURL)
{
    AskForReview(title, message, storeURL);
}

void ShellPresentFrame()
{
    if (GfxDevice* device = GetGfxDeviceIfExists())
        gPresentedFrameStats = device->GetFrameStats().draw;
    if (gMainSurface == nullptr)
        return;
    PresentMainSurface();
    // The next frame renders with the quality level's sample count.
    const int wished = ShellMSAASampleCount(0);
    if (wished != gSurfaceSamplesWished)
    {
        gSurfaceSamplesWished = wished;
        gMainSurface->SetSampleCount(wished);
    }
}

int ShellMSAASampleCount(int defaultCount)
{
    QualitySettings* quality = QualitySettingsInstanceIfExists();
    if (!gEngineInitialized || quality == nullptr)
        return defaultCount;
    // A value from a file or a script outside what a surface can have.
    return std::clamp(quality->GetCurrent().antiAliasing, 0, 4);
}

int NivexResolveMSAA(unsigned int framebuffer, unsigned int colorTexture, unsigned int colorRenderbuffer,
                     unsigned int depthTexture, unsigned int depthRenderbuffer)
{
    return 0;
}

const GfxDeviceStats::DrawStats& ShellPresentedFrameStats()
{
    return gPresentedFrameStats;
}
