#include "app/AppController.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Platform/GL/GLSurface.h"
#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Device/ReviewPrompt.h"
#include "Runtime/Device/SocialClient.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Random/XorshiftRandom.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformClock.h"
#include "app/FramePacer.h"
#include "app/PlayerExit.h"
#include "app/PlayerShell.h"
#include "app/QuitSignals.h"

namespace
{
// With a fixed frame time the clock reads frames x frame time, so every run
// sees the same times.
double gFixedFrameTime = 0.0;
long gFixedClockFrames = 0;
double FixedFrameClock()
{
    return double(gFixedClockFrames) * gFixedFrameTime;
}

void PrintLine(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// A finger lifted from a playing movie.
void DeliverMovieTouches(const PlatformTouch* changed, size_t changedCount, const PlatformTouch*, size_t)
{
    for (size_t i = 0; i < changedCount; ++i)
        if (changed[i].phase == kTouchEnded)
            MovieTouchEnded(TimeManager::GetRealTime());
}

std::string ParentFolder(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : trimmed.substr(0, slash);
}
} // namespace

AppController::AppController(const PlayerOptions& options)
    : m_Options(options), m_MovieTouches(&DeliverMovieTouches), m_MovieShown(false), m_ResignedActive(false),
      m_FramesRun(0)
{
}

int AppController::Run()
{
    // Before the console's first line: a sound file that is the console's
    // stream takes it for the sound alone.
    if (!m_Options.soundFile.empty())
    {
        std::string error;
        if (!m_SoundFile.KeepConsoleApart(m_Options.soundFile, error))
        {
            PrintLine(error.c_str());
            return 1;
        }
    }
    // A faulty play script stops the run before anything starts; a good one
    // listens to the log from here on.
    if (!m_Options.playScript.empty())
    {
        PlayScript script;
        std::string error;
        if (!LoadPlayScript(m_Options.playScript, m_Options.dataFolder, script, error))
        {
            PrintLine(error.c_str());
            return 1;
        }
        // The engine resolves relative paths from the data folder once it
        // starts; shots belong in the folder the player was started in.
        m_PlayRunner.reset(
            new PlayScriptRunner(script, m_Options.playScript, MakeAbsolutePath(m_Options.shotsFolder)));
    }
    PrintLine("-> applicationDidFinishLaunching()");
    if (!StartNivex())
        return 1;
    // A quit signal during the start-up is taken up before the first frame.
    if (TakeUpQuitSignal() != 0)
        ApplicationWillTerminate();
    ApplicationDidBecomeActive();

    // Two repaints at once, as launch does, then the paced ones.
    Repaint();
    Repaint();
    FramePacer pacer(m_Options.fixedFrameTime);
    for (;;)
    {
        pacer.WaitForNextFrame([this] { HandleWindowEvents(); });
        // The downloads' callbacks arrive here, on the main thread.
        PumpWebDownloads();
        Repaint();
        pacer.FrameDone();
    }
}

bool AppController::StartNivex()
{
    if (!m_Options.touchScript.empty())
    {
        std::vector<ScriptedTouchEvent> events;
        std::string error;
        if (!LoadTouchScript(m_Options.touchScript, events, error))
        {
            std::printf("   %s\n", error.c_str());
            std::fflush(stdout);
            return false;
        }
        m_TouchScript = TouchScriptPlayer(events);
        // The events' points are window points: the window is --size.
        m_TouchScript.SetWindowSize(m_Options.width, m_Options.height);
    }
    if (m_Options.hasSeed)
        GetScriptRandom().Reseed(m_Options.seed);
    if (m_Options.fixedFrameTime > 0.0)
    {
        gFixedFrameTime = m_Options.fixedFrameTime;
        TimeManager::SetRealTimeFunction(&FixedFrameClock);
    }
    SocialClient::Get().Reset(m_Options.socialPolicy);
    {
        // A pipe without its reader is refused now, never waited for.
        std::string error;
        if (!SocialClient::Get().SetRecordFile(m_Options.socialRecordFile, error))
        {
            PrintLine(error.c_str());
            return false;
        }
    }
    // Refused now, with nothing of the run opened yet; the file itself is
    // made only by the first frame.
    if (!m_Options.soundFile.empty())
    {
        std::string error;
        if (!m_SoundFile.Check(m_Options.soundFile, m_Options.fixedFrameTime, error))
        {
            PrintLine(error.c_str());
            return false;
        }
    }
    ShellStartup startup;
    // Absolute from here on: every path of the run (bundle, managed folder,
    // "mainData", levels, resources) is joined with it.
    startup.dataFolder = MakeAbsolutePath(m_Options.dataFolder);
    startup.applicationFolder = ParentFolder(startup.dataFolder);
    startup.headless = m_Options.headless;
    startup.width = m_Options.width;
    startup.height = m_Options.height;
    startup.screenshots = m_Options.screenshots;
    startup.fixedClock = m_Options.fixedFrameTime > 0.0;
    startup.prefsFile = m_Options.prefsFile;
    startup.reviewAnswer = m_Options.reviewAnswer;
    startup.logOpenedURLs = m_Options.logOpenedURLs;
    startup.rendersSoundByCall = !m_Options.soundFile.empty();
    if (m_PlayRunner != nullptr)
        startup.keyboard = &m_PlayRunner->GetKeyboard();
    return ShellInitApplication(startup);
}

double AppController::FrameTime() const
{
    double frameInterval = m_Options.fixedFrameTime > 0.0 ? m_Options.fixedFrameTime : FramePacer::kRepaintInterval;
    return double(m_FramesRun) * frameInterval;
}

void AppController::PlayScriptedTouches()
{
    std::string failure;
    if (m_TouchScript.PlayUntil(FrameTime(), CurrentTouches(), failure))
        return;
    // A touch off the window fails the run as a play script's line does:
    // said by its file and line, and the run quits with status 3.
    m_TouchScriptFailed = true;
    PrintLine(("--touches " + m_Options.touchScript + ":" + failure).c_str());
    ApplicationWillTerminate();
}

void AppController::RunPlayScript()
{
    if (m_PlayRunner == nullptr)
        return;
    if (m_PlayRunner->BeforeFrame(m_FramesRun, FrameTime(), CurrentTouches()) != PlayScriptRunner::kRunning)
        ApplicationWillTerminate();
}

int AppController::ExitStatus() const
{
    // The quit's save has run: a run whose changes no save kept is no
    // success, whatever else it did.
    return PlayerPrefs::ExitStatusAfterTheLastSave(
        m_TouchScriptFailed || (m_PlayRunner != nullptr && m_PlayRunner->GetState() == PlayScriptRunner::kFailed) ? 3
                                                                                                                 : 0);
}

void AppController::Repaint()
{
    // Fingers on the screen when a movie starts or ends are cancelled, as
    // a view put over them or taken away does.
    const bool moviePlaying = IsMoviePlaying();
    if (moviePlaying != m_MovieShown)
    {
        CurrentTouches().CancelAll(SecondsSinceStartup());
        m_MovieShown = moviePlaying;
    }
    if (PlayerPauseState() == kPlayerRunning || moviePlaying)
    {
        PlayScriptedTouches();
        RunPlayScript();
    }
    ShellUpdateInput();
    bool running = PlayerPauseState() == kPlayerRunning;
    bool quit = ShellRunFrame();
    // The player loop stands still while a movie plays; the movie's
    // repaints count as frames of the run and advance its clock.
    if (!running && moviePlaying)
        ShellRunMovieFrame();
    if (running || moviePlaying)
    {
        ++m_FramesRun;
        ++gFixedClockFrames;
    }
    // The frame's share of the sound, mixed after its audio update.
    m_SoundFile.EndFrame(gFixedClockFrames);
    // A run that stops before its play script is done fails that script.
    const bool frameLimit = m_Options.frameCount > 0 && m_FramesRun >= m_Options.frameCount;
    if ((quit || frameLimit) && m_PlayRunner != nullptr)
        m_PlayRunner->RunEnded(m_FramesRun);
    if (quit)
        QuitAfterScriptRequest();
    // A quit signal is the desktop's quit, run here between frames.
    if (TakeUpQuitSignal() != 0 || frameLimit)
        ApplicationWillTerminate();
}

void AppController::HandleWindowEvents()
{
    GLSurface* surface = GetMainSurface();
    if (surface == nullptr)
        return;
    std::vector<ShellEvent> events;
    surface->PollEvents(events);
    for (const ShellEvent& event : events)
    {
        switch (event.type)
        {
            case kShellEventQuit: ApplicationWillTerminate();
            case kShellEventResignActive: ApplicationWillResignActive(); break;
            case kShellEventBecomeActive: ApplicationDidBecomeActive(); break;
            case kShellEventEnterBackground: PrintLine("-> applicationDidEnterBackground()"); break;
            case kShellEventEnterForeground: PrintLine("-> applicationWillEnterForeground()"); break;
            case kShellEventTouchBegan: CurrentTouches().Begin(event.finger, event.x, event.y, event.timestamp); break;
            case kShellEventTouchMoved: CurrentTouches().Move(event.finger, event.x, event.y, event.timestamp); break;
            case kShellEventTouchEnded: CurrentTouches().End(event.finger, event.x, event.y, event.timestamp); break;
            case kShellEventTouchCancelled: CurrentTouches().Cancel(event.finger, event.timestamp); break;
            case kShellEventWheel: ShellScrollWheel(event.wheel); break;
            case kShellEventKeyDown:
                if (m_MovieShown)
                    MovieKeyPressed(event.key == kShellKeyEscape ? kMovieKeyEscape : kMovieKeySpace);
                break;
            default: break;
        }
    }
}

bool AppController::ApplicationHandleOpenURL(const std::string& url)
{
    return HandleOpenURL(url);
}

void AppController::ApplicationWillResignActive()
{
    PrintLine("-> applicationDidResignActive()");
    // The window no longer gets the fingers' ends, as a phone cancels the
    // touches of an interrupted application.
    CurrentTouches().CancelAll(SecondsSinceStartup());
    ShellSetPaused(true);
    m_ResignedActive = true;
}

void AppController::ApplicationDidBecomeActive()
{
    PrintLine("-> applicationDidBecomeActive()");
    // Resume only a pause this shell made.
    if (m_ResignedActive)
        ShellSetPaused(false);
    m_ResignedActive = false;
}

void AppController::ApplicationWillTerminate()
{
    PrintLine("-> applicationWillTerminate()");
    ShellQuit();
    ExitPlayer(ExitStatus());
}

void AppController::QuitAfterScriptRequest()
{
    ShellQuit();
    ExitPlayer(ExitStatus());
}
