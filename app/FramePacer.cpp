#include "app/FramePacer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Runtime/Utilities/PlatformClock.h"

const double FramePacer::kRepaintInterval = 1.0 / 30.0;

namespace
{
// The pacing thread's request and the main thread's answer. Made once and
// never destroyed: the thread is detached and outlives main's statics.
struct RepaintChannel
{
    std::mutex mutex;
    std::condition_variable changed;
    bool requested = false;
    bool done = false;
};
RepaintChannel& GetRepaintChannel()
{
    static RepaintChannel* channel = new RepaintChannel();
    return *channel;
}

// Asks for a repaint, waits until it is done, then sleeps for what is left
// of the frame's 1/30 s; a late frame is followed by the next at once.
void RunPacingThread()
{
    RepaintChannel& channel = GetRepaintChannel();
    for (;;)
    {
        double start = SecondsSinceStartup();
        {
            std::unique_lock<std::mutex> lock(channel.mutex);
            channel.requested = true;
            channel.done = false;
            channel.changed.notify_all();
            channel.changed.wait(lock, [&] { return channel.done; });
        }
        double remaining = FramePacer::kRepaintInterval - (SecondsSinceStartup() - start);
        if (remaining < -0.001)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else if (remaining > 0.0)
            std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
    }
}
} // namespace

FramePacer::FramePacer(double fixedFrameTime) : m_WaitsForRepaintTimer(!(fixedFrameTime > 0.0)), m_ThreadStarted(false)
{
}

void FramePacer::WaitForNextFrame(const std::function<void()>& idle)
{
    if (!m_WaitsForRepaintTimer)
    {
        idle();
        return;
    }
    if (!m_ThreadStarted)
    {
        std::thread(&RunPacingThread).detach();
        m_ThreadStarted = true;
    }
    RepaintChannel& channel = GetRepaintChannel();
    for (;;)
    {
        bool repaint = false;
        {
            std::unique_lock<std::mutex> lock(channel.mutex);
            // Wake now and then to keep the window responsive while a frame waits.
            channel.changed.wait_for(lock, std::chrono::milliseconds(10), [&] { return channel.requested; });
            repaint = channel.requested;
            channel.requested = false;
        }
        idle();
        if (repaint)
            return;
    }
}

void FramePacer::FrameDone()
{
    if (!m_ThreadStarted)
        return;
    RepaintChannel& channel = GetRepaintChannel();
    {
        std::lock_guard<std::mutex> lock(channel.mutex);
        channel.done = true;
    }
    channel.changed.notify_all();
}
