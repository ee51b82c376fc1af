/*
 * Turns finger reports into touch records and delivers each change with a snapshot of the touches
 * on the screen. Begin adds a touch; Move, End and Cancel look it up by finger; all four finish in
 * Deliver, which updates the record and, for End and Cancel, removes it. End also keeps the
 * touch's start, time and tap count for the next Begin to compare with.
 */
#include "Platform/Touch/TouchTracker.h"

#include <cmath>

namespace
{
float Distance(const Vector2f& a, const Vector2f& b)
{
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}
} // namespace

TouchTracker::TouchTracker() : TouchTracker(&HandleTouches)
{
}

TouchTracker::TouchTracker(DeliveryFunction delivery)
    : m_Delivery(delivery)
    , m_NextIdentity(1)
    , m_HasLastTap(false)
    , m_LastTapStart(0.0f, 0.0f)
    , m_LastTapEnd(0.0)
    , m_LastTapCount(0)
{
}

// The pointer leads into m_Touches and holds until a touch is added or removed.
TouchTracker::TrackedTouch* TouchTracker::Find(int64_t finger)
{
    for (TrackedTouch& touch : m_Touches)
    {
        if (touch.finger == finger)
            return &touch;
    }
    return nullptr;
}

void TouchTracker::Begin(int64_t finger, float x, float y, double time)
{
    // A finger reported down twice lost its end somewhere: the old touch is
    // cancelled before the new one starts.
    if (Find(finger) != nullptr)
        Cancel(finger, time);

    Vector2f location(x, y);
    int tapCount = 1;
    // After a first tap that began at (100,100) and ended at 1.00 s, a touch at (110,100) at 1.20
    // s is 0.20 s and 10 points away, so its count is 2. A time before the last end never
    // continues a tap.
    if (m_HasLastTap && time - m_LastTapEnd >= 0.0 && time - m_LastTapEnd <= kDoubleTapSeconds &&
        Distance(location, m_LastTapStart) <= kDoubleTapDistance)
        tapCount = m_LastTapCount + 1;

    TrackedTouch touch;
    touch.finger = finger;
    // A new identity for every touch, even when the source reuses its finger
    // keys: the engine tells touches apart by it.
    touch.record.identity = m_NextIdentity++;
    touch.record.phase = kTouchBegan;
    touch.record.location = location;
    touch.record.previousLocation = location;
    touch.record.tapCount = tapCount;
    touch.record.timestamp = time;
    touch.start = location;
    touch.stayedInPlace = true;
    m_Touches.push_back(touch);
    Deliver(m_Touches.size() - 1, kTouchBegan, x, y, time, false);
}

void TouchTracker::Move(int64_t finger, float x, float y, double time)
{
    TrackedTouch* touch = Find(finger);
    if (touch == nullptr)
        return;
    // The flag is not set back: a finger that strays 30 points and returns is no longer a tap.
    if (Distance(Vector2f(x, y), touch->start) > kDoubleTapDistance)
        touch->stayedInPlace = false;
    Deliver(size_t(touch - m_Touches.data()), kTouchMoved, x, y, time, false);
}

void TouchTracker::End(int64_t finger, float x, float y, double time)
{
    TrackedTouch* touch = Find(finger);
    if (touch == nullptr)
        return;
    if (Distance(Vector2f(x, y), touch->start) > kDoubleTapDistance)
        touch->stayedInPlace = false;
    // The tap data is read before Deliver, which erases the touch that `touch` points to.
    m_HasLastTap = touch->stayedInPlace;
    m_LastTapStart = touch->start;
    m_LastTapEnd = time;
    m_LastTapCount = touch->record.tapCount;
    Deliver(size_t(touch - m_Touches.data()), kTouchEnded, x, y, time, true);
}

void TouchTracker::Cancel(int64_t finger, double time)
{
    TrackedTouch* touch = Find(finger);
    if (touch == nullptr)
        return;
    // A cancelled touch breaks the chain, so the next touch counts from 1.
    m_HasLastTap = false;
    Deliver(size_t(touch - m_Touches.data()), kTouchCanceled, touch->record.location.x, touch->record.location.y,
            time, true);
}

void TouchTracker::CancelAll(double time)
{
    // Each Cancel erases the touch it finds, which is what ends the loop.
    while (!m_Touches.empty())
        Cancel(m_Touches.front().finger, time);
}

void TouchTracker::Deliver(size_t index, int phase, float x, float y, double time, bool removeAfter)
{
    PlatformTouch& record = m_Touches[index].record;
    if (phase != kTouchBegan)
        record.previousLocation = record.location;
    record.phase = phase;
    record.location = Vector2f(x, y);
    record.timestamp = time;

    // The full set: every touch on the screen, the changed one with its new
    // phase; the others as they were last reported, now stationary.
    m_AllScratch.clear();
    for (size_t i = 0; i < m_Touches.size(); ++i)
    {
        PlatformTouch other = m_Touches[i].record;
        if (i != index)
        {
            other.phase = kTouchStationary;
            other.previousLocation = other.location;
        }
        m_AllScratch.push_back(other);
    }
    // `record` refers into m_Touches, so it is copied before the erase. During the callback a
    // finished touch is already gone from the count on the screen, though the full set passed
    // still includes it.
    PlatformTouch changed = record;
    if (removeAfter)
        m_Touches.erase(m_Touches.begin() + std::ptrdiff_t(index));
    if (m_Delivery != nullptr)
        m_Delivery(&changed, 1, m_AllScratch.data(), m_AllScratch.size());
}
