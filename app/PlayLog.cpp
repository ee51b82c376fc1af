/*
 * Collects log messages through one static observer, which finds its PlayLog in gListening.
 * Observe queues each message under the mutex on whichever thread reports it. TakeNewLines then
 * moves the queue into m_Lines and fills in stamps still at -1.
 */
#include "app/PlayLog.h"

#include <atomic>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/PlatformClock.h"

namespace
{
std::atomic<PlayLog*> gListening(nullptr);
}

void PlayLog::Listen()
{
    // Stored before the observer is installed, so that the first message already finds its log.
    gListening.store(this);
    SetLogObserver(&PlayLog::Observe);
}

void PlayLog::StopListening()
{
    SetLogObserver(nullptr);
    gListening.store(nullptr);
}

void PlayLog::Observe(const std::string& message, LogType type)
{
    PlayLog* log = gListening.load();
    if (log == nullptr)
        return;
    // The audio manager and the frame are the main thread's to read.
    const bool mainThread = IsMainThread();
    const int64_t audioClock = mainThread ? GetAudioOutputClock() : -1;
    const int frame = mainThread ? log->m_Frame : -1;
    std::lock_guard<std::mutex> lock(log->m_PendingMutex);
    log->m_Pending.push_back(PlayLogLine{message, type, SecondsSinceStartup(), audioClock, frame});
}

void PlayLog::TakeNewLines()
{
    std::lock_guard<std::mutex> lock(m_PendingMutex);
    const int64_t audioClock = GetAudioOutputClock();
    for (PlayLogLine& line : m_Pending)
    {
        // Without sound this clock is -1 as well, and the line stays at -1.
        if (line.audioClock < 0)
            line.audioClock = audioClock;
        if (line.frame < 0)
            line.frame = m_Frame;
        m_Lines.push_back(std::move(line));
    }
    m_Pending.clear();
}
