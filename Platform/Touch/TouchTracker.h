#pragma once
// Our stand-in for the phone's touch delivery. Window fingers, the mouse and
// scripted runs report when a finger goes down, moves and lifts; the tracker
// keeps the touches on the screen and hands every change to the engine's
// touch layer as abstract touch records (identity, phase, location, previous
// location, tap count, timestamp) together with the full set of touches, as
// the phone's touch events do. Every source goes through this one path.
//
// Double taps: a touch that begins within kDoubleTapSeconds of the end of the
// previous touch, and within kDoubleTapDistance points of where that one
// began, continues its tap count (2, 3, ...) provided the previous touch was
// a tap itself: it stayed within that distance of where it began. Any other
// touch starts at a tap count of 1.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Input/TouchInput.h"

class TouchTracker
{
public:
    static constexpr double kDoubleTapSeconds = 0.35;
    static constexpr float kDoubleTapDistance = 25.0f;

    // Receives each event: the changed touch and the touches on the screen
    // (the changed one included). The default hands them to HandleTouches.
    typedef void (*DeliveryFunction)(const PlatformTouch* changed, size_t changedCount, const PlatformTouch* all,
                                     size_t allCount);

    TouchTracker();
    explicit TouchTracker(DeliveryFunction delivery);

    // `finger` is the source's own key for a finger (window finger IDs, one
    // for the mouse, the number in a touch script); locations are window
    // points with the origin at the top left, times seconds. Moving or
    // lifting a finger that is not down does nothing.
    void Begin(int64_t finger, float x, float y, double time);
    void Move(int64_t finger, float x, float y, double time);
    void End(int64_t finger, float x, float y, double time);
    void Cancel(int64_t finger, double time);
    // Cancels every touch still down (the window lost its input).
    void CancelAll(double time);

    size_t GetTouchCountOnScreen() const { return m_Touches.size(); }

private:
    struct TrackedTouch
    {
        int64_t finger;
        PlatformTouch record;
        Vector2f start;
        bool stayedInPlace;
    };

    TrackedTouch* Find(int64_t finger);
    void Deliver(size_t index, int phase, float x, float y, double time, bool removeAfter);

    DeliveryFunction m_Delivery;
    std::vector<TrackedTouch> m_Touches;
    std::vector<PlatformTouch> m_AllScratch;
    uint64_t m_NextIdentity;

    // The touch that ended last, for the double-tap rule.
    bool m_HasLastTap;
    Vector2f m_LastTapStart;
    double m_LastTapEnd;
    int m_LastTapCount;
};
