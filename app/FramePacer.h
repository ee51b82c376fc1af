#pragma once
// When the shell runs its next frame. Following real time, a pacing thread
// asks for a repaint every 1/30 s and waits until it is done; a late frame is
// followed by the next at once. With a fixed frame time the clock is
// simulated, so nothing is gained by waiting: frames follow one another back
// to back and no pacing thread runs.

#include <functional>

class FramePacer
{
public:
    static const double kRepaintInterval;

    // fixedFrameTime: the seconds each frame advances the clock by, or 0 for
    // real time.
    explicit FramePacer(double fixedFrameTime);

    bool WaitsForRepaintTimer() const { return m_WaitsForRepaintTimer; }
    // Blocks until the next frame is due, calling idle (window events) at
    // least once and every 10 ms while it waits. Starts the pacing thread on
    // its first call when frames follow real time.
    void WaitForNextFrame(const std::function<void()>& idle);
    // The frame WaitForNextFrame let through is done.
    void FrameDone();
    // Whether the pacing thread was started (never, unpaced).
    bool PacingThreadStarted() const { return m_ThreadStarted; }

private:
    bool m_WaitsForRepaintTimer;
    bool m_ThreadStarted;
};
