#include "app/QuitSignals.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace
{
const int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Lock-free, so the exchange is safe in a handler; whichever thread takes
// the second signal sees the first one's number.
std::atomic<int> gReceivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler's flag must be lock-free");
// Set by the frame's end once it has seen the signal.
std::atomic<bool> gQuitTakenUp{false};
// Posted by the handler (sem_post is safe there) to wake the watchdog.
sem_t gWatchdogWake;
bool gWatchdogStarted = false;

const char kWatchdogLine[] = "Nivex did not reach the end of its frame after the quit signal; it ends now.\n";

void NoteQuitSignal(int signalNumber)
{
    if (gReceivedSignal.exchange(signalNumber) != 0)
        _exit(128 + signalNumber);
    sem_post(&gWatchdogWake);
}

// Waits for the first signal, then gives the frame its time to end.
void* RunWatchdog(void*)
{
    while (sem_wait(&gWatchdogWake) != 0)
    {
        if (errno != EINTR)
            return nullptr;
    }
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += kQuitWatchdogSeconds;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
    {
    }
    if (gQuitTakenUp.load())
        return nullptr;
    ssize_t written = write(STDERR_FILENO, kWatchdogLine, sizeof(kWatchdogLine) - 1);
    (void)written;
    _exit(128 + gReceivedSignal.load());
}

void StartWatchdog()
{
    if (gWatchdogStarted || sem_init(&gWatchdogWake, 0, 0) != 0)
        return;
    // The signals go to the other threads: the watchdog only waits.
    sigset_t quitSignals, previous;
    sigemptyset(&quitSignals);
    for (int signalNumber : kQuitSignals)
        sigaddset(&quitSignals, signalNumber);
    pthread_sigmask(SIG_BLOCK, &quitSignals, &previous);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    pthread_t thread;
    gWatchdogStarted = pthread_create(&thread, &attributes, &RunWatchdog, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
} // namespace

void InstallQuitSignals()
{
    StartWatchdog();
    struct sigaction action = {};
    action.sa_handler = &NoteQuitSignal;
    sigemptyset(&action.sa_mask);
    // The frame's waits and reads go on; the frame's end looks at the flag.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kQuitSignals)
        sigaction(signalNumber, &action, nullptr);
}

int TakeUpQuitSignal()
{
    const int signalNumber = gReceivedSignal.load();
    if (signalNumber != 0)
        gQuitTakenUp.store(true);
    return signalNumber;
}
