#pragma once
// Timed touch events for scripted runs of the player. A touch script is a
// text file of one event a line:
//
//     # seconds  finger  phase      x    y
//     0.10       1       began      100  380
//     0.15       1       moved      120  380
//     0.20       1       ended      120  380
//
// seconds: when the event happens on the run's clock (0 or more); finger: an
// integer naming the finger; phase: "began", "moved", "ended" or "cancelled";
// x, y: window points with the origin at the top left. Blank lines and lines
// starting with '#' are skipped. Events happen in time order; events of the
// same time in the order of the file. A began, moved or ended event at a
// point off the window fails the script when its time comes, as a play
// script's tap off the screen does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TouchTracker;

struct ScriptedTouchEvent
{
    double time;
    int64_t finger;
    int phase; // a TouchPhase other than stationary
    float x;
    float y;
    // Its line in the file, from 1.
    int line = 0;
};

// False, with the line and the reason in error, when any line is unusable.
bool ParseTouchScript(const std::string& text, std::vector<ScriptedTouchEvent>& events, std::string& error);
bool LoadTouchScript(const std::string& path, std::vector<ScriptedTouchEvent>& events, std::string& error);

// Plays a script's events into a tracker as the run's clock passes them.
class TouchScriptPlayer
{
public:
    TouchScriptPlayer() : m_Next(0) {}
    explicit TouchScriptPlayer(const std::vector<ScriptedTouchEvent>& events) : m_Events(events), m_Next(0) {}

    // The window the events' points must lie in (none set: any point).
    void SetWindowSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }

    // Every event not yet played whose time is at most `time`. False, with
    // "N: the point X,Y is off the screen of W x H pixels" (N its line), at the
    // first event whose point is off the window: it and every event after
    // it are left unplayed.
    bool PlayUntil(double time, TouchTracker& tracker, std::string& failure);
    bool IsFinished() const { return m_Next >= m_Events.size(); }

private:
    std::vector<ScriptedTouchEvent> m_Events;
    size_t m_Next;
    int m_Width = 0;
    int m_Height = 0;
};
