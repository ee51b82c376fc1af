#pragma once
// Carries out a play script in the running player. Before each frame's
// input the shell hands it the frame; it carries out commands until one has
// to wait for a later frame. It reads the log from before start-up on, the
// GUI repaint log (which it turns on) and the engine's state, touches the
// screen with finger 0 through the shell's touch tracker, and types into a
// scripted on-screen keyboard.
//
// "invoke" calls a script component's public method at once and logs
// "invoke PATH#Class.Method -> VALUE" when it returns a value.
//
// "wait-count TAG N" waits until exactly N active objects carry the tag.
// "time-frames NAME N" measures the wall time from each frame's start to the
// next one's over N frames and prints "frames NAME: N frames, median M ms,
// p95 P ms".
//
// Timing: a tap puts the finger down before frame n and lifts it before
// n + 1; the next command runs before n + 2. A drag over N frames moves the
// finger before frames n + 1 ... n + N and lifts it before n + N + 1. "wait N"
// started before frame n lets the next command run before n + N; the waits
// for a line, a drawn control or a level check before every frame and give
// up after their most frames.
//
// Each command is one handler in a table (PlayScriptRunner.cpp), called
// before every frame until it finishes or fails.

#include <string>
#include <vector>

#include "Runtime/Device/ScriptedDevicePlatform.h"
#include "Runtime/Math/Vector2.h"
#include "app/PlayLog.h"
#include "app/PlayScript.h"

class MonoBehaviour;
class PreloadLevelOperation;
class TouchTracker;
struct GUIRepaintEntry;

class PlayScriptRunner
{
public:
    enum State
    {
        kRunning,
        kDone,
        kFailed,
    };

    // scriptName names the script in what it prints; shots go to shotsFolder.
    PlayScriptRunner(const PlayScript& script, const std::string& scriptName, const std::string& shotsFolder);
    ~PlayScriptRunner();
    PlayScriptRunner(const PlayScriptRunner&) = delete;
    PlayScriptRunner& operator=(const PlayScriptRunner&) = delete;

    // The keyboard the run types into: the shell installs it in place of the
    // window's.
    ScriptedKeyboardPlatform& GetKeyboard() { return m_Keyboard; }

    // Before the next frame reads its input, `frame` frames having run;
    // `time` is the touch clock's seconds. What it prints numbers frames as
    // Time.frameCount does: the coming frame is frame + 1. Prints "play
    // NAME: done at frame N" (N frames run) once the last command is done,
    // or the failed line and the last repaint's entries.
    State BeforeFrame(int frame, double time, TouchTracker& touches);
    // The run stops after this many frames (its frame limit) while the
    // script is still running: the current line fails.
    void RunEnded(int frame);
    State GetState() const { return m_State; }

private:
    // What a handler made of its command this frame.
    enum Step
    {
        kFinished,
        kHold,
        kFailure,
    };
    typedef Step (PlayScriptRunner::*Handler)(const PlayCommand& command, std::string& why);
    struct HandlerEntry
    {
        const char* name;
        Handler handler;
    };
    static const HandlerEntry kHandlers[];
    static Handler FindHandler(const std::string& name);

    Step Wait(const PlayCommand& command, std::string& why);
    Step WaitLog(const PlayCommand& command, std::string& why);
    Step WaitDrawn(const PlayCommand& command, std::string& why);
    Step TapDrawn(const PlayCommand& command, std::string& why);
    Step TapPoint(const PlayCommand& command, std::string& why);
    Step TapElement(const PlayCommand& command, std::string& why);
    Step TapObject(const PlayCommand& command, std::string& why);
    Step DragObject(const PlayCommand& command, std::string& why);
    Step DragPoint(const PlayCommand& command, std::string& why);
    // The finger down at screen point `from`, moved to `to` over the frames,
    // lifted; a point off the screen fails it before the finger goes down.
    Step Drag(const Vector2f& from, const Vector2f& to, int frames, std::string& why);
    Step Type(const PlayCommand& command, std::string& why);
    Step KeyboardDone(const PlayCommand& command, std::string& why);
    Step Shot(const PlayCommand& command, std::string& why);
    Step ExpectLog(const PlayCommand& command, std::string& why);
    Step ExpectNoErrors(const PlayCommand& command, std::string& why);
    Step ExpectPrefs(const PlayCommand& command, std::string& why);
    Step ExpectNoPrefs(const PlayCommand& command, std::string& why);
    Step ExpectDrawn(const PlayCommand& command, std::string& why);
    Step LoadLevel(const PlayCommand& command, std::string& why);
    Step Invoke(const PlayCommand& command, std::string& why);
    Step WaitCount(const PlayCommand& command, std::string& why);
    Step TimeFrames(const PlayCommand& command, std::string& why);
    // Every pressable entry of the last repaint at least leastPixels on each
    // side, every drawn text's font at least leastFontPixels; the failure
    // names each entry under its minimum.
    Step ExpectSizes(const PlayCommand& command, std::string& why);

    // Frames since the current command started.
    int Elapsed() const { return m_Frame - m_CommandStart; }
    // Holds, or fails with the reason once the command's most frames passed.
    Step HoldOrGiveUp(const PlayCommand& command, const std::string& reason, std::string& why);
    // Touches the screen point (origin top left): down now, up next frame,
    // finished the frame after; a point off the screen fails it at once.
    Step Tap(const Vector2f& screenPoint, std::string& why);
    // Whether the point (origin top left) is on the screen as it is turned
    // now; false with the point and the screen's size.
    bool OnScreen(const Vector2f& screenPoint, std::string& why) const;
    // The drawn entries (or the element) a target names, in draw order.
    bool FindDrawn(const PlayDrawnTarget& target, std::vector<GUIRepaintEntry>& found, std::string& why);
    // Where a game object (moved by its world offset) is on the screen,
    // seen by the main camera; origin top left.
    bool ObjectScreenPoint(const PlayObjectPlace& place, Vector2f& point, std::string& why);
    Vector2f WindowPoint(const Vector2f& screenPoint) const;
    // The script component of that class on the active object at the path.
    MonoBehaviour* FindScriptComponent(const PlayComponentName& name, std::string& why);
    void Fail(const PlayCommand& command, const std::string& why);
    // Prints "play NAME:LINE: frame F, T s" for a tap going down, a level
    // load being asked for or a wait-log's match, so that what a run did can
    // be found in what it recorded (and how long a load took). F is the
    // frame the tap is down in or the load is asked before, or the frame
    // that reported the matched line, as Time.frameCount reads in it; T is
    // the wall-clock seconds since start-up of the tap or the request, or of
    // the matched line's report (a slow frame may pass before the match).
    // While sound is on, ", audio clock N" follows: the frames the audio
    // output had mixed by then, which places the moment in what it played (a
    // wave file's writer falls behind the wall clock on a busy machine).
    void Stamp(const PlayCommand& command, int frame, double seconds, int64_t audioClock);

    PlayScript m_Script;
    std::string m_ScriptName;
    std::string m_ShotsFolder;
    PlayLog m_Log;
    ScriptedKeyboardPlatform m_Keyboard;
    State m_State;
    size_t m_Current;
    int m_Frame;
    double m_Time;
    TouchTracker* m_Touches;
    int m_CommandStart;
    // Where the current command is in its frames (taps, drags, loads).
    int m_Phase;
    Vector2f m_From;
    Vector2f m_To;
    // The first line the next wait-log may match.
    size_t m_LogCursor;
    // The load-level in progress; its reference is held until it is done.
    PreloadLevelOperation* m_LevelLoad;
    // time-frames: the wall clock's seconds at the last frame and each
    // frame's milliseconds.
    double m_FrameClock = 0.0;
    std::vector<double> m_FrameTimes;
};
