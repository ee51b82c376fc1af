/*
 * Carries out a parsed play script command by command, driven by one call before each frame.
 * BeforeFrame looks up the current command's handler in kHandlers; the handler answers hold (call
 * me again next frame), finished (go straight on to the next command) or failure (stop the
 * script). Handlers that span frames keep their place in m_Phase, which starts at 0 for each
 * command, and their points in m_From and m_To. Input goes through the touch tracker passed to the
 * call and the keyboard functions, while checks read the captured log, the stored preferences and
 * the GUI repaint log. Constructor and destructor switch log listening and repaint recording on
 * and off, so the runner has to live as long as the run it drives.
 */
#include "app/PlayScriptRunner.h"

#include <cmath>
#include <cstdio>

#include "Platform/Touch/TouchTracker.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Platform/Touch/ScreenBounds.h"
#include "Runtime/Device/OnScreenKeyboard.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GUI/GUIRepaintLog.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMethodCall.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlatformClock.h"
#include "app/FrameTimings.h"
#include "app/PlayerShell.h"

namespace
{
// The touch tracker's key for the script's finger: the engine sees it as
// finger 0 when no other finger is down.
const int64_t kScriptFinger = -1000;

// The keyboard's place as the phone reports it once it has slid in: the
// bottom of the screen, in window points.
const float kKeyboardHeight = 216.0f;

// For messages: quotes inside the text are not escaped, so the result is for reading, not for
// parsing again.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Styles and elements are named by their kind, a text stands in quotes, so a failure line tells a
// style called Play from the text "Play".
std::string DescribeTarget(const PlayDrawnTarget& target)
{
    switch (target.kind)
    {
        case PlayDrawnTarget::kStyle: return "style " + target.value;
        case PlayDrawnTarget::kElement: return "element " + target.value;
        default: return Quoted(target.value);
    }
}

// %g drops trailing zeros: a rectangle at 10, 20.5 of 100 by 40 reads "(10, 20.5, 100, 40)".
std::string DescribeRect(const Rectf& r)
{
    char text[128];
    std::snprintf(text, sizeof(text), "(%g, %g, %g, %g)", r.x, r.y, r.width, r.height);
    return text;
}

// The rectangle (10, 20, 100, 40) gives (60, 40), the point a tap on it uses.
Vector2f Centre(const Rectf& r)
{
    return Vector2f(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
}

// The tolerance itself still passes: with 0.5, 10.5 matches 10 and 10.6 does not.
bool Within(float a, float b, float tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

// The screen's height in pixels; the screen manager's when there is one.
float ScreenHeight()
{
    // Without a screen manager the height is 0, so callers that turn a y coordinate over get a
    // negative one instead of a crash.
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    return screen != nullptr ? float(screen->GetHeight()) : 0.0f;
}
} // namespace

// Names are compared exactly with PlayCommand::name. A command that parses but has no entry here
// fails when the run reaches it, not before. Several names may share a handler: tap-text and
// tap-style differ just in the kind of their target, which FindDrawn tells apart.
const PlayScriptRunner::HandlerEntry PlayScriptRunner::kHandlers[] = {
    {"wait", &PlayScriptRunner::Wait},
    {"wait-log", &PlayScriptRunner::WaitLog},
    {"wait-drawn", &PlayScriptRunner::WaitDrawn},
    {"tap-text", &PlayScriptRunner::TapDrawn},
    {"tap-style", &PlayScriptRunner::TapDrawn},
    {"tap", &PlayScriptRunner::TapPoint},
    {"tap-element", &PlayScriptRunner::TapElement},
    {"tap-object", &PlayScriptRunner::TapObject},
    {"drag-object", &PlayScriptRunner::DragObject},
    {"drag", &PlayScriptRunner::DragPoint},
    {"type", &PlayScriptRunner::Type},
    {"keyboard-done", &PlayScriptRunner::KeyboardDone},
    {"shot", &PlayScriptRunner::Shot},
    {"expect-log", &PlayScriptRunner::ExpectLog},
    {"expect-no-errors", &PlayScriptRunner::ExpectNoErrors},
    {"expect-prefs", &PlayScriptRunner::ExpectPrefs},
    {"expect-no-prefs", &PlayScriptRunner::ExpectNoPrefs},
    {"expect-drawn", &PlayScriptRunner::ExpectDrawn},
    {"load-level", &PlayScriptRunner::LoadLevel},
    {"invoke", &PlayScriptRunner::Invoke},
    {"wait-count", &PlayScriptRunner::WaitCount},
    {"time-frames", &PlayScriptRunner::TimeFrames},
    {"expect-sizes", &PlayScriptRunner::ExpectSizes},
};

// Returns null for an unknown name; BeforeFrame turns that into a failure of the command.
PlayScriptRunner::Handler PlayScriptRunner::FindHandler(const std::string& name)
{
    for (const HandlerEntry& entry : kHandlers)
        if (name == entry.name)
            return entry.handler;
    return nullptr;
}

// m_CommandStart at -1 means that the current command has not begun; BeforeFrame sets it to the
// frame of the command's first call.
PlayScriptRunner::PlayScriptRunner(const PlayScript& script, const std::string& scriptName,
                                   const std::string& shotsFolder)
    : m_Script(script),
      m_ScriptName(scriptName),
      m_ShotsFolder(shotsFolder),
      m_State(kRunning),
      m_Current(0),
      m_Frame(0),
      m_Time(0.0),
      m_Touches(nullptr),
      m_CommandStart(-1),
      m_Phase(0),
      m_LogCursor(0),
      m_LevelLoad(nullptr)
{
    // The stamps count from here at the latest: the runner is made before
    // the engine starts.
    SecondsSinceStartup();
    // Both are undone in the destructor. Repaint entries have to be recorded before the first
    // command looks for something drawn, since the text and style searches read nothing else.
    m_Log.Listen();
    GetGUIRepaintLog().SetRecording(true);
}

// A level load is still held here when the script gave up waiting for it or the run ended
// meanwhile; LoadLevel gives its reference back itself only when the load finishes.
PlayScriptRunner::~PlayScriptRunner()
{
    if (m_LevelLoad != nullptr)
        m_LevelLoad->Release();
    GetGUIRepaintLog().SetRecording(false);
    m_Log.StopListening();
}

// Runs as many commands as will finish before the coming frame and returns the script's state.
// Once that state is done or failed, further calls change nothing and return it again.
PlayScriptRunner::State PlayScriptRunner::BeforeFrame(int frame, double time, TouchTracker& touches)
{
    if (m_State != kRunning)
        return m_State;
    // Kept for the handlers, which take just the command and the reason. The tracker is borrowed
    // from the caller and set anew on each call.
    m_Frame = frame;
    m_Time = time;
    m_Touches = &touches;
    // What the log reports from here to the next call is the coming frame's.
    m_Log.SetFrame(frame + 1);
    // The phone answers an opened keyboard once it has slid in.
    if (KeyboardIsActive() && !KeyboardIsVisible())
    {
        // The place is passed as a centre and a size: on a screen 480 high the centre is at 480 -
        // 108 = 372, so the keyboard covers 264 to 480. The visibility test above keeps this from
        // being reported again once the keyboard counts as shown.
        ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
        const float width = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
        KeyboardDidShow(width * 0.5f, ScreenHeight() - kKeyboardHeight * 0.5f, width, kKeyboardHeight);
    }

    // Finished commands do not use up a frame: two checks followed by a tap all run in this one
    // call, which ends when the tap has put its finger down and holds. A script without commands
    // is done on the first call.
    while (m_Current < m_Script.commands.size())
    {
        const PlayCommand& command = m_Script.commands[m_Current];
        // Lines the commands before it logged in this frame (invoke's) count too.
        m_Log.TakeNewLines();
        // First call for this command: waits count their frames from here, and the phase left by
        // the command before must not leak into this one.
        if (m_CommandStart < 0)
        {
            m_CommandStart = frame;
            m_Phase = 0;
        }
        Handler handler = FindHandler(command.name);
        // This text stands if no handler is found; a handler that fails writes its own reason over
        // it.
        std::string why = "no handler for this command";
        Step step = handler != nullptr ? (this->*handler)(command, why) : kFailure;
        if (step == kHold)
            return m_State;
        // m_Current stays on the failed command; the state set by Fail is what keeps it from being
        // tried again.
        if (step == kFailure)
        {
            Fail(command, why);
            return m_State;
        }
        ++m_Current;
        // Marks the next command as not begun, so that the loop gives it its own start frame and
        // phase 0.
        m_CommandStart = -1;
    }
    std::printf("play %s: done at frame %d\n", m_ScriptName.c_str(), frame);
    std::fflush(stdout);
    m_State = kDone;
    return m_State;
}

// Reports the command that was still waiting when the run stopped. A script already done or failed
// has printed its result and is left alone; the bounds test also protects the index below when
// there is no command left.
void PlayScriptRunner::RunEnded(int frame)
{
    if (m_State != kRunning || m_Current >= m_Script.commands.size())
        return;
    Fail(m_Script.commands[m_Current], "the run ended at frame " + std::to_string(frame) + " first");
}

// Ends the script and prints the reason with what the last repaint drew, so that a text or style
// that was not found can be compared with what was there. The first line has the same "play
// NAME:LINE: COMMAND: WHY" form as a parse error.
void PlayScriptRunner::Fail(const PlayCommand& command, const std::string& why)
{
    m_State = kFailed;
    std::printf("play %s:%d: %s: %s\n", m_ScriptName.c_str(), command.line, command.name.c_str(), why.c_str());
    const std::vector<GUIRepaintEntry>& entries = GetGUIRepaintLog().GetEntries();
    std::printf("  the last repaint drew %zu entries%s\n", entries.size(), entries.empty() ? "" : ":");
    for (const GUIRepaintEntry& entry : entries)
        std::printf("    %s\n", DescribeGUIRepaintEntry(entry).c_str());
    std::fflush(stdout);
}

// Prints when something happened. The frame and time are arguments because they need not be the
// present ones: WaitLog passes those of the matched line. A negative audio clock leaves that part
// out.
void PlayScriptRunner::Stamp(const PlayCommand& command, int frame, double seconds, int64_t audioClock)
{
    if (audioClock >= 0)
        std::printf("play %s:%d: frame %d, %.3f s, audio clock %lld\n", m_ScriptName.c_str(), command.line, frame,
                    seconds, static_cast<long long>(audioClock));
    else
        std::printf("play %s:%d: frame %d, %.3f s\n", m_ScriptName.c_str(), command.line, frame, seconds);
    // Flushed at once, so a program reading the output through a pipe sees the line while the run
    // goes on.
    std::fflush(stdout);
}

// The common end of the waiting handlers, called after their own test has failed. As the test
// comes first, the call on which the limit is reached can still succeed. The reason is completed
// here: "style Play was not drawn" becomes "style Play was not drawn in 900 frames".
PlayScriptRunner::Step PlayScriptRunner::HoldOrGiveUp(const PlayCommand& command, const std::string& reason,
                                                      std::string& why)
{
    if (Elapsed() < command.frames)
        return kHold;
    why = reason + " in " + std::to_string(command.frames) + " frames";
    return kFailure;
}

// ---------------------------------------------------------------------------
// Waits.

PlayScriptRunner::Step PlayScriptRunner::Wait(const PlayCommand& command, std::string&)
{
    // There is nothing to look for, so reaching the frame count is success here and not a
    // time-out.
    return Elapsed() >= command.frames ? kFinished : kHold;
}

PlayScriptRunner::Step PlayScriptRunner::WaitLog(const PlayCommand& command, std::string& why)
{
    // The search starts at the cursor, not at the lines of this frame, so a line logged before the
    // wait began still counts if no earlier wait went past it. A match at index 3 moves the cursor
    // to 4, and unmatched lines before index 3 are then passed over for later waits too.
    const std::vector<PlayLogLine>& lines = m_Log.GetLines();
    for (size_t i = m_LogCursor; i < lines.size(); ++i)
    {
        if (command.pattern.Matches(lines[i].message))
        {
            // Each line satisfies one wait: the next looks after it.
            m_LogCursor = i + 1;
            // Stamped with the line's own frame and clocks, which may be earlier than the frame in
            // which the wait notices it.
            Stamp(command, lines[i].frame, lines[i].seconds, lines[i].audioClock);
            return kFinished;
        }
    }
    return HoldOrGiveUp(command, "no new log line matched /" + command.pattern.source + "/", why);
}

// Looks again before every frame. The reason given at the time-out is the one from the last look.
PlayScriptRunner::Step PlayScriptRunner::WaitDrawn(const PlayCommand& command, std::string& why)
{
    std::vector<GUIRepaintEntry> found;
    std::string missing;
    if (FindDrawn(command.target, found, missing))
        return kFinished;
    return HoldOrGiveUp(command, missing, why);
}

// Phase 0 queues the load, phase 1 polls it. An unknown level or a load that cannot be queued
// fails at once; a slow one fails when the command's frames are used up.
PlayScriptRunner::Step PlayScriptRunner::LoadLevel(const PlayCommand& command, std::string& why)
{
    if (m_Phase == 0)
    {
        Stamp(command, m_Frame + 1, SecondsSinceStartup(), GetAudioOutputClock());
        std::string levelPath, sharedAssetsPath;
        int levelIndex = -1;
        if (!GetLevelFilePaths(command.text, -1, levelPath, sharedAssetsPath, levelIndex))
        {
            why = "the build has no level " + command.text;
            return kFailure;
        }
        m_LevelLoad = PreloadLevelOperation::Create(levelPath, sharedAssetsPath, levelIndex,
                                                    PreloadLevelOperation::kLoadLevel, true);
        if (m_LevelLoad == nullptr)
        {
            why = "the level " + command.text + " could not be queued";
            return kFailure;
        }
        m_Phase = 1;
        return kHold;
    }
    if (m_LevelLoad->IsDone())
    {
        // The reference is given back and the pointer cleared, so that the destructor does not
        // release it a second time.
        m_LevelLoad->Release();
        m_LevelLoad = nullptr;
        return kFinished;
    }
    return HoldOrGiveUp(command, "the level " + command.text + " did not finish loading", why);
}

PlayScriptRunner::Step PlayScriptRunner::WaitCount(const PlayCommand& command, std::string& why)
{
    const int tag = TagNameToNumber(command.text);
    // Tag 0 is the untagged state and a negative number means that the name is unknown. Waiting
    // could not help in either case, so both fail without using the frames.
    if (tag <= 0)
    {
        why = tag == 0 ? "untagged objects are not counted" : "no tag " + command.text;
        return kFailure;
    }
    std::vector<GameObject*> found;
    CollectActiveWithTag(tag, found);
    // The number has to be exact: when 3 are wanted, 4 active objects keep the wait going just as
    // 2 do.
    if (int(found.size()) == command.count)
        return kFinished;
    return HoldOrGiveUp(command,
                        std::to_string(found.size()) + " active objects tagged " + command.text + ", not " +
                            std::to_string(command.count),
                        why);
}

// Measures the time between its own calls, one per frame. The first call has no earlier time to
// subtract and just starts the clock, so 3 frames take 4 calls.
PlayScriptRunner::Step PlayScriptRunner::TimeFrames(const PlayCommand& command, std::string&)
{
    const double now = SecondsSinceStartup();
    if (m_Phase == 0)
    {
        // The list is a member and may still hold the times of an earlier time-frames command.
        m_FrameTimes.clear();
        m_Phase = 1;
    }
    else
        m_FrameTimes.push_back((now - m_FrameClock) * 1000.0);
    m_FrameClock = now;
    if (int(m_FrameTimes.size()) < command.frames)
        return kHold;
    std::printf("%s\n", FrameTimings::Describe(command.text, m_FrameTimes).c_str());
    std::fflush(stdout);
    return kFinished;
}

// ---------------------------------------------------------------------------
// Touches.

Vector2f PlayScriptRunner::WindowPoint(const Vector2f& screenPoint) const
{
    // The inverse of the touch layer's window-to-screen mapping: screen
    // points here have their origin at the top left, as the GUI's do.
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    // Without a screen manager the turn and size are unknown, and the point is passed on
    // unchanged.
    if (screen == nullptr)
        return screenPoint;
    const float width = float(screen->GetWidth());
    const float height = float(screen->GetHeight());
    const float x = screenPoint.x;
    const float up = height - screenPoint.y; // from the bottom, as the touch layer counts
    // On a 480 by 320 screen the point (100, 50) has up = 270. It becomes (100, 50) with no turn,
    // (380, 270) with a half turn, (270, 100) with a right turn and (50, 380) in the remaining
    // case. The quarter turns swap the axes, so x is then measured along the screen's height.
    switch (screen->GetTurn())
    {
        case ScreenManagerIPhone::kTurnNone: return Vector2f(x, height - up);
        case ScreenManagerIPhone::kTurnHalf: return Vector2f(width - x, up);
        case ScreenManagerIPhone::kTurnRight: return Vector2f(up, x);
        default: return Vector2f(height - up, width - x);
    }
}

// Writes the reason when the point lies outside. Without a screen manager there are no bounds to
// test, and the point is let through.
bool PlayScriptRunner::OnScreen(const Vector2f& screenPoint, std::string& why) const
{
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    if (screen == nullptr)
        return true;
    return IsPointOnScreen(screenPoint.x, screenPoint.y, screen->GetWidth(), screen->GetHeight(), why);
}

// Finger down, finger up and done take three calls, so one frame runs with the finger down and
// another with it lifted before the next command starts. The point is read in phase 0 alone; the
// release uses the window point kept in m_From.
PlayScriptRunner::Step PlayScriptRunner::Tap(const Vector2f& screenPoint, std::string& why)
{
    if (m_Phase == 0)
    {
        // Tested before the touch begins, so a refused tap leaves no finger down.
        if (!OnScreen(screenPoint, why))
            return kFailure;
        // The touch is entered before the frame, so the coming frame is the one named.
        Stamp(m_Script.commands[m_Current], m_Frame + 1, SecondsSinceStartup(), GetAudioOutputClock());
        m_From = WindowPoint(screenPoint);
        m_Touches->Begin(kScriptFinger, m_From.x, m_From.y, m_Time);
        m_Phase = 1;
        return kHold;
    }
    if (m_Phase == 1)
    {
        m_Touches->End(kScriptFinger, m_From.x, m_From.y, m_Time);
        m_Phase = 2;
        return kHold;
    }
    return kFinished;
}

// Waits until the wanted match is drawn, then taps its centre. A match that lies off the screen
// fails at once, even if frames are left to wait.
PlayScriptRunner::Step PlayScriptRunner::TapDrawn(const PlayCommand& command, std::string& why)
{
    // Once the finger is down the target is not looked up again: the press may change or remove
    // it, and the release still has to follow.
    if (m_Phase > 0)
        return Tap(m_To, why);
    std::vector<GUIRepaintEntry> found;
    std::string missing;
    if (FindDrawn(command.target, found, missing) && found.size() >= size_t(command.occurrence))
    {
        // Occurrences count from 1 and the list from 0, so "#2" takes found[1].
        m_To = Centre(found[size_t(command.occurrence) - 1].screenRect);
        return Tap(m_To, why);
    }
    // Something matched, but too few times; FindDrawn gave no reason for that, so it is made here.
    if (!found.empty())
        missing = DescribeTarget(command.target) + " was drawn " + std::to_string(found.size()) +
                  " times, not " + std::to_string(command.occurrence);
    return HoldOrGiveUp(command, missing, why);
}

PlayScriptRunner::Step PlayScriptRunner::TapPoint(const PlayCommand& command, std::string& why)
{
    return Tap(command.point, why);
}

// Unlike TapDrawn this does not wait: an element that is not there on the first call is a failure.
PlayScriptRunner::Step PlayScriptRunner::TapElement(const PlayCommand& command, std::string& why)
{
    if (m_Phase > 0)
        return Tap(m_To, why);
    std::vector<GUIRepaintEntry> found;
    if (!FindDrawn(command.target, found, why))
        return kFailure;
    m_To = Centre(found[0].screenRect);
    return Tap(m_To, why);
}

// The object's place is worked out once, in phase 0. An object that moves while the finger is down
// does not drag the tap along.
PlayScriptRunner::Step PlayScriptRunner::TapObject(const PlayCommand& command, std::string& why)
{
    if (m_Phase == 0 && !ObjectScreenPoint(command.from, m_To, why))
        return kFailure;
    return Tap(m_To, why);
}

PlayScriptRunner::Step PlayScriptRunner::DragObject(const PlayCommand& command, std::string& why)
{
    // In later phases these stay unset and are passed on all the same; Drag reads its points in
    // phase 0 and afterwards uses m_From and m_To.
    Vector2f from, to;
    if (m_Phase == 0 && (!ObjectScreenPoint(command.from, from, why) || !ObjectScreenPoint(command.to, to, why)))
        return kFailure;
    return Drag(from, to, command.frames, why);
}

PlayScriptRunner::Step PlayScriptRunner::DragPoint(const PlayCommand& command, std::string& why)
{
    return Drag(command.point, command.toPoint, command.frames, why);
}

// Phase 0 puts the finger down, phases 1 to frames move it, the next lifts it and the one after
// finishes. A drag over 3 frames moves to 1/3, 2/3 and the whole of the way in phases 1 to 3,
// lifts in phase 4 and is done in phase 5.
PlayScriptRunner::Step PlayScriptRunner::Drag(const Vector2f& from, const Vector2f& to, int frames, std::string& why)
{
    if (m_Phase == 0)
    {
        // Both ends are tested before the touch begins, so a bad end point cannot leave the finger
        // down halfway.
        if (!OnScreen(from, why) || !OnScreen(to, why))
            return kFailure;
        // Here m_To holds a window point, while the tap handlers keep a screen point in it.
        m_From = WindowPoint(from);
        m_To = WindowPoint(to);
        m_Touches->Begin(kScriptFinger, m_From.x, m_From.y, m_Time);
        m_Phase = 1;
        return kHold;
    }
    // With 0 frames this branch is never entered, which also keeps the division below from
    // dividing by zero; the finger is then lifted at the end point without a move.
    if (m_Phase <= frames)
    {
        const float t = float(m_Phase) / float(frames);
        m_Touches->Move(kScriptFinger, m_From.x + (m_To.x - m_From.x) * t, m_From.y + (m_To.y - m_From.y) * t,
                        m_Time);
        ++m_Phase;
        return kHold;
    }
    if (m_Phase == frames + 1)
    {
        m_Touches->End(kScriptFinger, m_To.x, m_To.y, m_Time);
        ++m_Phase;
        return kHold;
    }
    return kFinished;
}

// Gives the point in the script's own coordinates, origin top left. The offset is added in world
// units before projecting, so its size in pixels depends on the camera.
bool PlayScriptRunner::ObjectScreenPoint(const PlayObjectPlace& place, Vector2f& point, std::string& why)
{
    Transform* transform = FindGameObjectByPath(place.path.c_str());
    if (transform == nullptr)
    {
        why = "no active object " + place.path;
        return false;
    }
    Camera* camera = FindMainCameraComponent();
    if (camera == nullptr)
    {
        why = "no main camera to see " + place.path + " through";
        return false;
    }
    Vector3f world = transform->GetPosition();
    world.x += place.offset.x;
    world.y += place.offset.y;
    bool projected = false;
    const Vector3f screen = camera->WorldToScreenPoint(world, &projected);
    if (!projected)
    {
        why = place.path + " is not in front of the main camera";
        return false;
    }
    // The camera counts y from the bottom: on a screen 320 high, 270 becomes 50.
    point = Vector2f(screen.x, ScreenHeight() - screen.y);
    return true;
}

// ---------------------------------------------------------------------------
// The keyboard.

PlayScriptRunner::Step PlayScriptRunner::Type(const PlayCommand& command, std::string& why)
{
    // Does not wait for a keyboard: a script that taps a field has to allow the game time to open
    // it before typing.
    if (!KeyboardIsActive())
    {
        why = "no on-screen keyboard is open";
        return kFailure;
    }
    m_Keyboard.Type(command.text);
    return kFinished;
}

// Has the same precondition as Type, an open keyboard, and likewise finishes in the same call.
PlayScriptRunner::Step PlayScriptRunner::KeyboardDone(const PlayCommand&, std::string& why)
{
    if (!KeyboardIsActive())
    {
        why = "no on-screen keyboard is open";
        return kFailure;
    }
    KeyboardDonePressed();
    return kFinished;
}

// ---------------------------------------------------------------------------
// Screenshots.

PlayScriptRunner::Step PlayScriptRunner::Shot(const PlayCommand& command, std::string& why)
{
    // The coming frame is the shot; the next command touches nothing before it is drawn.
    const std::string path = PathJoin(m_ShotsFolder, command.text + ".png");
    if (m_Phase == 0)
    {
        // A file left by an earlier run must not pass for this shot.
        if (FileExists(path))
            DeleteFileOrFolder(path);
        else if (!DirectoryExists(m_ShotsFolder))
            CreateDirectoryRecursive(m_ShotsFolder);
        // The request is served by the coming frame, so the result can be looked for on the next
        // call at the earliest.
        ShellRequestScreenshot(path);
        m_Phase = 1;
        return kHold;
    }
    // One look and no waiting: a file missing after that single frame is a failure.
    if (FileExists(path))
        return kFinished;
    why = "the frame could not be written to " + path;
    return kFailure;
}

// ---------------------------------------------------------------------------
// Checks.

PlayScriptRunner::Step PlayScriptRunner::ExpectLog(const PlayCommand& command, std::string& why)
{
    // Goes through all captured lines whatever m_LogCursor says, and leaves the cursor alone, so a
    // line used by a wait can be checked here as well.
    for (const PlayLogLine& line : m_Log.GetLines())
        if (command.pattern.Matches(line.message))
            return kFinished;
    why = "no log line matched /" + command.pattern.source + "/";
    return kFailure;
}

PlayScriptRunner::Step PlayScriptRunner::ExpectNoErrors(const PlayCommand& command, std::string& why)
{
    std::vector<std::string> errors;
    for (const PlayLogLine& line : m_Log.GetLines())
    {
        if (!line.IsError())
            continue;
        bool allowed = false;
        // One matching pattern is enough to let the line pass.
        for (const PlayPattern& pattern : command.allowed)
            allowed = allowed || pattern.Matches(line.message);
        if (!allowed)
            errors.push_back(line.message);
    }
    if (errors.empty())
        return kFinished;
    // The count covers all errors that were not allowed, but just the first is quoted, to keep the
    // reason short.
    why = std::to_string(errors.size()) + " error lines, the first: " + errors[0];
    return kFailure;
}

PlayScriptRunner::Step PlayScriptRunner::ExpectPrefs(const PlayCommand& command, std::string& why)
{
    std::string text;
    if (!GetPlayerPrefsStore().GetText(command.text, text))
    {
        why = "no preference " + command.text;
        return kFailure;
    }
    // Compared as text, not as numbers: a stored "1.0" does not satisfy a wanted "1".
    if (text == command.value)
        return kFinished;
    why = command.text + " is " + Quoted(text) + ", not " + Quoted(command.value);
    return kFailure;
}

// Succeeds when the key is absent; a key that holds an empty text still counts as present.
PlayScriptRunner::Step PlayScriptRunner::ExpectNoPrefs(const PlayCommand& command, std::string& why)
{
    std::string text;
    if (!GetPlayerPrefsStore().GetText(command.text, text))
        return kFinished;
    why = command.text + " is " + Quoted(text);
    return kFailure;
}

// One match with the right rectangle and font is enough, whichever of the drawn ones it is. Place
// and font must agree on the same entry; without a rectangle or a font in the command, that part
// is not tested.
PlayScriptRunner::Step PlayScriptRunner::ExpectDrawn(const PlayCommand& command, std::string& why)
{
    std::vector<GUIRepaintEntry> found;
    if (!FindDrawn(command.target, found, why))
        return kFailure;
    std::string seen;
    for (const GUIRepaintEntry& entry : found)
    {
        const Rectf& r = entry.screenRect;
        const bool placed = !command.hasRect || (Within(r.x, command.rect.x, command.tolerance) &&
                                                 Within(r.y, command.rect.y, command.tolerance) &&
                                                 Within(r.width, command.rect.width, command.tolerance) &&
                                                 Within(r.height, command.rect.height, command.tolerance));
        if (placed && (command.font.empty() || entry.font == command.font))
            return kFinished;
        // Gathers each rejected match, so the failure shows where the target really was and in
        // which font.
        seen += (seen.empty() ? "" : ", ") + DescribeRect(r) + (entry.font.empty() ? "" : " font " + entry.font);
    }
    why = DescribeTarget(command.target) + " was drawn at " + seen;
    return kFailure;
}

// Goes through the whole last repaint and reports every entry that is too small, not just the
// first.
PlayScriptRunner::Step PlayScriptRunner::ExpectSizes(const PlayCommand& command, std::string& why)
{
    const std::vector<GUIRepaintEntry>& entries = GetGUIRepaintLog().GetEntries();
    // With no entries the loop would find no fault and the check would pass without having looked
    // at anything.
    if (entries.empty())
    {
        why = "the last repaint drew nothing";
        return kFailure;
    }
    char line[160];
    std::string under;
    int count = 0;
    for (const GUIRepaintEntry& entry : entries)
    {
        std::string faults;
        const Rectf& r = entry.screenRect;
        // Either side is enough to fail: with a least of 44, a control of 60 x 30 is reported, one
        // of exactly 44 x 44 is not.
        if (entry.pressable && (r.width < command.leastPixels || r.height < command.leastPixels))
        {
            std::snprintf(line, sizeof(line), "%g x %g px", r.width, r.height);
            faults = line;
        }
        // Only drawn text is read: a face without text has no font to judge.
        if (!entry.text.empty() && !entry.font.empty() && entry.fontPixelSize < command.leastFontPixels)
        {
            // snprintf cuts an overlong font name to the buffer's size instead of writing past it.
            std::snprintf(line, sizeof(line), "font %s at %g px", entry.font.c_str(), entry.fontPixelSize);
            faults += (faults.empty() ? "" : ", ") + std::string(line);
        }
        if (faults.empty())
            continue;
        // Counts entries, not faults: one with both a small rectangle and a small font adds 1.
        ++count;
        under += "\n    " + DescribeGUIRepaintEntry(entry) + ": " + faults;
    }
    if (count == 0)
        return kFinished;
    std::snprintf(line, sizeof(line), "%d of %zu entries under %g px or a %g px font:", count, entries.size(),
                  command.leastPixels, command.leastFontPixels);
    why = line + under;
    return kFailure;
}

// ---------------------------------------------------------------------------
// Script calls.

MonoBehaviour* PlayScriptRunner::FindScriptComponent(const PlayComponentName& name, std::string& why)
{
    Transform* transform = FindGameObjectByPath(name.path.c_str());
    if (transform == nullptr)
    {
        why = "no active object " + name.path;
        return nullptr;
    }
    GameObject& gameObject = transform->GetGameObject();
    for (int i = 0; i < gameObject.ComponentCount(); ++i)
    {
        // Null for components that are not scripts; one without a script object is passed over as
        // well, since it has no class name to compare.
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(gameObject.GetComponentPtrAtIndex(i));
        MonoScript* script = behaviour != nullptr ? behaviour->GetScript() : nullptr;
        if (script == nullptr)
            continue;
        // By its class name alone, or qualified by its namespace.
        const std::string& className = script->GetScriptClassName();
        if (name.className == className || name.className == script->GetNameSpace() + "." + className)
            return behaviour;
    }
    why = name.path + " has no script component " + name.className;
    return nullptr;
}

PlayScriptRunner::Step PlayScriptRunner::Invoke(const PlayCommand& command, std::string& why)
{
    const PlayInvocation& call = command.invocation;
    MonoBehaviour* behaviour = FindScriptComponent(call.target, why);
    if (behaviour == nullptr)
        return kFailure;
    ScriptCallArgument argument;
    // The parsed argument is carried over by kind. With no argument the default-made
    // ScriptCallArgument is passed on as it is.
    switch (call.argument)
    {
        case PlayInvocation::kNumber:
            argument.kind = ScriptCallArgument::kNumber;
            argument.number = call.number;
            break;
        case PlayInvocation::kText:
            argument.kind = ScriptCallArgument::kText;
            argument.text = call.text;
            break;
        case PlayInvocation::kComponent:
            argument.kind = ScriptCallArgument::kComponent;
            argument.component = FindScriptComponent(call.component, why);
            // FindScriptComponent has already written the reason, which names the argument's path
            // and not the target's.
            if (argument.component == nullptr)
                return kFailure;
            break;
        default: break;
    }
    const std::string name = call.target.path + "#" + call.target.className + "." + call.method;
    ScriptCallResult result;
    if (!CallScriptMethod(*behaviour, call.method, argument, result, why))
    {
        why = name + ": " + why;
        return kFailure;
    }
    // A returned value goes to the log, where the next command can find it in the same frame, for
    // example with wait-log on "invoke Game#Score.Get -> 5". A method that returns nothing logs
    // nothing here.
    if (result.hasValue)
        LogString("invoke " + name + " -> " + result.text);
    return kFinished;
}

// Fills found with the matches in draw order and returns whether there are any; why is written
// when there are none. Texts and styles are looked up in the last repaint, so they show what was
// drawn before this call, while an element is read from the scene as it is now and gives one entry
// at most.
bool PlayScriptRunner::FindDrawn(const PlayDrawnTarget& target, std::vector<GUIRepaintEntry>& found, std::string& why)
{
    found.clear();
    if (target.kind == PlayDrawnTarget::kElement)
    {
        Transform* transform = FindGameObjectByPath(target.value.c_str());
        GUIElement* element =
            transform != nullptr ? transform->GetGameObject().QueryComponent<GUIElement>() : nullptr;
        // An element that exists but is not in the set of registered elements counts as not drawn.
        if (element == nullptr || GUIElement::GetElementSet().count(element->GetInstanceID()) == 0)
        {
            why = "no GUI element is drawn at " + target.value;
            return false;
        }
        // Element rectangles count from the bottom; the play script's from the top.
        Rectf r = element->GetScreenRect(nullptr);
        // An entry is made up in the form of the repaint log's, so that callers treat elements and
        // drawn texts alike. With a screen 320 high, an element 50 high whose lower edge is at 20
        // gets the top 320 - 20 - 50 = 250.
        GUIRepaintEntry entry;
        entry.kind = GUIRepaintEntry::kTextureDraw;
        entry.screenRect = Rectf(r.x, ScreenHeight() - r.y - r.height, r.width, r.height);
        // The class test comes before the static_cast, which checks nothing itself. Elements of
        // other classes keep an empty text and font, so expect-drawn with a font fails on them.
        if (Object::IsDerivedFrom(element, GUIText::kClassID))
        {
            GUIText* text = static_cast<GUIText*>(element);
            entry.kind = GUIRepaintEntry::kStyleDraw;
            entry.text = text->GetText();
            if (Font* font = text->GetFont())
                entry.font = font->GetName();
        }
        found.push_back(entry);
        return true;
    }
    for (const GUIRepaintEntry& entry : GetGUIRepaintLog().GetEntries())
    {
        // Both comparisons are exact, including case. A text may match an entry of whatever kind,
        // a style just those drawn as a style.
        const bool matches = target.kind == PlayDrawnTarget::kText
                                 ? entry.text == target.value
                                 : entry.kind == GUIRepaintEntry::kStyleDraw && entry.style == target.value;
        if (matches)
            found.push_back(entry);
    }
    if (found.empty())
        why = DescribeTarget(target) + " was not drawn";
    return !found.empty();
}
