#pragma once
// The application object: launches the engine, does one frame per repaint
// on the main thread (paced by FramePacer), and turns window events into the life-cycle calls, each announced
// on standard output ("-> applicationDidBecomeActive()" and the others).

#include <memory>
#include <string>

#include "Platform/Touch/TouchScript.h"
#include "Platform/Touch/TouchTracker.h"
#include "app/PlayScriptRunner.h"
#include "app/PlayerOptions.h"
#include "app/SoundFileOutput.h"

class AppController
{
public:
    explicit AppController(const PlayerOptions& options);

    // Start-up, then frames until the run ends; returns the exit status.
    int Run();

    // A URL another program hands the application (a login's return
    // address): passed on to the handler for the registered schemes only.
    bool ApplicationHandleOpenURL(const std::string& url);

private:
    bool StartNivex();
    // One frame: input, the player loop, then the frame limit and quit checks.
    void Repaint();
    void HandleWindowEvents();
    // The touch script's events due by the coming frame.
    void PlayScriptedTouches();
    // The play script's commands before the coming frame; ends the run when
    // the script is done or has failed.
    void RunPlayScript();
    // Seconds of the touch clock at the coming frame.
    double FrameTime() const;
    // The tracker the fingers reach: the game's, or the movie's while one plays.
    TouchTracker& CurrentTouches() { return m_MovieShown ? m_MovieTouches : m_Touches; }

    void ApplicationWillResignActive();
    void ApplicationDidBecomeActive();
    // Quits the player and ends the process with the status: 0, the play
    // script's when one runs, or 4 when the preferences' last save failed.
    [[noreturn]] void ApplicationWillTerminate();
    [[noreturn]] void QuitAfterScriptRequest();
    // The status the run ends with: 3 once a play script failed, else 4
    // when the quit leaves changes no save kept (said in a line).
    int ExitStatus() const;

    PlayerOptions m_Options;
    // Window fingers, the mouse and the touch script all reach the engine
    // through this one tracker.
    TouchTracker m_Touches;
    // While a movie plays the fingers touch the movie instead of the game.
    TouchTracker m_MovieTouches;
    bool m_MovieShown;
    TouchScriptPlayer m_TouchScript;
    // An event of the touch script lay off the window.
    bool m_TouchScriptFailed = false;
    // Null without --play.
    std::unique_ptr<PlayScriptRunner> m_PlayRunner;
    bool m_ResignedActive;
    int m_FramesRun;
    // Where --sound-file sends the sound.
    SoundFileOutput m_SoundFile;
};
