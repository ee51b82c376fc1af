#include "app/PlayerExit.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Platform/Audio/OpenALAudioKit.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/ProcessExit.h"
#include "app/PlayerShell.h"
#include "app/SoundFileOutput.h"

namespace
{
pthread_t gMainThread;
std::atomic<bool> gInstalled{false};
// Once: the main thread's exit and the watchdog's may meet.
std::atomic<bool> gThreadsStopped{false};

void StopThreadsAtExit()
{
    StopPlayerThreads();
}
} // namespace

void InstallPlayerExit()
{
    if (gInstalled.exchange(true))
        return;
    gMainThread = pthread_self();
    SetProcessExitFunction(&ExitPlayer);
    // Registered before the kits start, so it runs before their libraries'
    // destructors (which exit() runs last).
    std::atexit(&StopThreadsAtExit);
}

void StopPlayerThreads()
{
    const bool mainThread = gInstalled.load() && pthread_equal(pthread_self(), gMainThread);
    if (gThreadsStopped.exchange(true))
        return;
    if (mainThread)
        ShellStopThreads();
    else
        OpenALAudioKit::StopOutputThreads();
    // Its sizes as the last frame left them, once nothing mixes any more.
    SoundFileOutput::FinishAtExit();
    WriteHeldConsoleText();
    std::fflush(stdout);
    std::fflush(stderr);
}

void ExitPlayer(int status)
{
    StopPlayerThreads();
    std::_Exit(status);
}
