#include "Runtime/Threads/MainThread.h"

#include <atomic>

namespace
{
// Read through a function so that code running in other files' static
// initialisers sees the main thread already recorded, whatever the order in
// which the files are initialised.
std::atomic<ThreadID>& MainThreadIDStorage()
{
    static std::atomic<ThreadID> s_MainThreadID(Thread::CurrentThreadID());
    return s_MainThreadID;
}

const bool s_MainThreadRecordedBeforeMain = (MainThreadIDStorage(), true);
} // namespace

void SetMainThreadID()
{
    MainThreadIDStorage().store(Thread::CurrentThreadID());
}

ThreadID GetMainThreadID()
{
    return MainThreadIDStorage().load();
}

bool IsMainThread()
{
    return Thread::IsCurrentThread(MainThreadIDStorage().load());
}
