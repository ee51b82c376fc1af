/*
 * Parses a touch script into events sorted by time, and plays them into a TouchTracker as the
 * clock advances. Each line is checked field by field and the first bad one ends the parse with
 * its number in the message, to which LoadTouchScript adds the path. TouchScriptPlayer then walks
 * the sorted list with m_Next, so it relies on the times never going down.
 */
#include "Platform/Touch/TouchScript.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "Platform/Touch/ScreenBounds.h"
#include "Platform/Touch/TouchTracker.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// A finger's number stays exact in a double; a point beyond a million is
// on no window.
const double kMaxFinger = 1e15;
const double kMaxCoordinate = 1e6;

// The whole text must be one finite number: "12x", "nan" and "1e400" all fail. `value` is left
// alone on failure. errno is cleared first because strtod does not reset it on success.
bool ParseNumber(const std::string& text, double& value)
{
    errno = 0;
    char* end = nullptr;
    double parsed = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// A number past what a double holds ("1e400"): too large, not a
// non-number.
bool IsNumberTooLarge(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // A number too close to zero can also set ERANGE; the isinf test keeps it from being called
    // too large.
    return !text.empty() && *end == '\0' && errno == ERANGE && std::isinf(parsed);
}

bool ParsePhase(const std::string& text, int& phase)
{
    static const struct
    {
        const char* name;
        int phase;
    } phases[] = {{"began", kTouchBegan}, {"moved", kTouchMoved}, {"ended", kTouchEnded}, {"cancelled", kTouchCanceled}};
    for (const auto& entry : phases)
    {
        if (text == entry.name)
        {
            phase = entry.phase;
            return true;
        }
    }
    return false;
}
} // namespace

bool ParseTouchScript(const std::string& text, std::vector<ScriptedTouchEvent>& events, std::string& error)
{
    // On failure the list keeps the lines read before the bad one, not yet sorted, so callers must
    // not use it.
    events.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        std::istringstream fields(line);
        std::vector<std::string> words;
        std::string word;
        while (fields >> word)
            words.push_back(word);
        // A word read with >> has at least one character, so words[0][0] exists once the empty
        // line is ruled out.
        if (words.empty() || words[0][0] == '#')
            continue;

        ScriptedTouchEvent event;
        double time = 0.0, finger = 0.0, x = 0.0, y = 0.0;
        if (words.size() != 5)
        {
            error = StringPrintf("Touch script line %d: expected seconds, finger, phase, x and y", number);
            return false;
        }
        // "-1e400" skips this message and is refused below as not being a time of 0 seconds or
        // more.
        if (IsNumberTooLarge(words[0]) && words[0][0] != '-')
        {
            error = StringPrintf("Touch script line %d: the time '%s' is too large", number, words[0].c_str());
            return false;
        }
        if (!ParseNumber(words[0], time) || time < 0.0)
        {
            error = StringPrintf("Touch script line %d: '%s' is not a time of 0 seconds or more", number,
                                 words[0].c_str());
            return false;
        }
        // An overflowing finger becomes infinity, so that the size check below reports it as too
        // large. A fraction such as 1.5 differs from its floor and is refused as no finger number.
        if (!ParseNumber(words[1], finger) && IsNumberTooLarge(words[1]))
            finger = HUGE_VAL;
        else if (!ParseNumber(words[1], finger) || finger != std::floor(finger))
        {
            error = StringPrintf("Touch script line %d: '%s' is not a finger number", number, words[1].c_str());
            return false;
        }
        // This has to precede the cast to int64_t, which is undefined for a double out of its
        // range. Whole numbers up to 1e15 lie below 2^53, so the cast is exact.
        if (std::fabs(finger) > kMaxFinger)
        {
            error = StringPrintf("Touch script line %d: the finger number '%s' is too large (at most %.0f either way)",
                                 number, words[1].c_str(), kMaxFinger);
            return false;
        }
        if (!ParsePhase(words[2], event.phase))
        {
            error = StringPrintf("Touch script line %d: '%s' is not one of began, moved, ended, cancelled", number,
                                 words[2].c_str());
            return false;
        }
        // If either coordinate overflows, x stands in for both as infinity and the limit check
        // below refuses the line.
        if ((!ParseNumber(words[3], x) && IsNumberTooLarge(words[3])) ||
            (!ParseNumber(words[4], y) && IsNumberTooLarge(words[4])))
            x = HUGE_VAL;
        else if (!ParseNumber(words[3], x) || !ParseNumber(words[4], y))
        {
            error = StringPrintf("Touch script line %d: '%s %s' is not a location", number, words[3].c_str(),
                                 words[4].c_str());
            return false;
        }
        if (std::fabs(x) > kMaxCoordinate || std::fabs(y) > kMaxCoordinate)
        {
            error = StringPrintf("Touch script line %d: the location '%s %s' is too large (at most %.0f either way)",
                                 number, words[3].c_str(), words[4].c_str(), kMaxCoordinate);
            return false;
        }
        event.time = time;
        event.finger = int64_t(finger);
        event.x = float(x);
        event.y = float(y);
        event.line = number;
        events.push_back(event);
    }
    // The sort is stable, so a "began" and a "moved" both at 0.10 stay in the order of their
    // lines.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptedTouchEvent& a, const ScriptedTouchEvent& b) { return a.time < b.time; });
    return true;
}

bool LoadTouchScript(const std::string& path, std::vector<ScriptedTouchEvent>& events, std::string& error)
{
    // A touch script is a list of timed touches, typed or written by a
    // test: 16 MiB is a million of them. Anything larger is no touch
    // script and is refused unread.
    const uint64_t kMaxTouchScriptBytes = uint64_t(16) << 20;
    std::string text, reason;
    if (!ReadRegularFile(path, kMaxTouchScriptBytes, text, reason))
    {
        error = "Could not read the touch script " + path + ": " + reason;
        return false;
    }
    if (ParseTouchScript(text, events, error))
        return true;
    // The line names the file it is in: "Touch script FILE line N: ...".
    const std::string prefix = "Touch script ";
    if (error.compare(0, prefix.size(), prefix) == 0)
        error.insert(prefix.size(), path + " ");
    return false;
}

bool TouchScriptPlayer::PlayUntil(double time, TouchTracker& tracker, std::string& failure)
{
    while (m_Next < m_Events.size() && m_Events[m_Next].time <= time)
    {
        const ScriptedTouchEvent& event = m_Events[m_Next];
        std::string why;
        // A width of 0 turns the check off. A cancelled event is exempt because its point is not
        // used: the tracker cancels a touch where it last was.
        if (m_Width > 0 && event.phase != kTouchCanceled &&
            !IsPointOnScreen(event.x, event.y, m_Width, m_Height, why))
        {
            failure = StringPrintf("%d: ", event.line) + why;
            // Jumping to the end makes IsFinished true, and later calls find nothing left to play.
            m_Next = m_Events.size();
            return false;
        }
        ++m_Next;
        switch (event.phase)
        {
            case kTouchBegan: tracker.Begin(event.finger, event.x, event.y, event.time); break;
            case kTouchMoved: tracker.Move(event.finger, event.x, event.y, event.time); break;
            case kTouchEnded: tracker.End(event.finger, event.x, event.y, event.time); break;
            // ParsePhase yields just four phases, so for parsed scripts this is the cancelled one.
            default: tracker.Cancel(event.finger, event.time); break;
        }
    }
    return true;
}
