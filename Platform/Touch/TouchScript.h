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
// same time in the order of the file.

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

    // Every event not yet played whose time is at most `time`.
    void PlayUntil(double time, TouchTracker& tracker);
    bool IsFinished() const { return m_Next >= m_Events.size(); }

private:
    std::vector<ScriptedTouchEvent> m_Events;
    size_t m_Next;
};
