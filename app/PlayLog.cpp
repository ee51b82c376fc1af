#include "app/PlayLog.h"

#include <atomic>

#include "Runtime/Utilities/PlatformClock.h"

namespace
{
std::atomic<PlayLog*> gListening(nullptr);
}

void PlayLog::Listen()
{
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
    std::lock_guard<std::mutex> lock(log->m_PendingMutex);
    log->m_Pending.push_back(PlayLogLine{message, type, SecondsSinceStartup()});
}

void PlayLog::TakeNewLines()
{
    std::lock_guard<std::mutex> lock(m_PendingMutex);
    for (PlayLogLine& line : m_Pending)
        m_Lines.push_back(std::move(line));
    m_Pending.clear();
}
