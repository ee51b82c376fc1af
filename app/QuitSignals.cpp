#include "app/QuitSignals.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Utilities/QuitHold.h"
#include "app/PlayerExit.h"

// The C library's own entry, under the name it exports beside sigaction.
extern "C" int __sigaction(int, const struct sigaction*, struct sigaction*);

namespace
{
const int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

bool IsQuitSignal(int signalNumber)
{
    for (int quitSignal : kQuitSignals)
        if (quitSignal == signalNumber)
            return true;
    return false;
}

// Lock-free, so the exchange is safe in a handler; whichever thread takes
// the second signal sees the first one's number.
std::atomic<int> gReceivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler's flag must be lock-free");
// Set by the quit once it has taken the signal up.
std::atomic<bool> gQuitTakenUp{false};
// Set once the player's handlers are in place: from then on they stay.
std::atomic<bool> gSignalsKept{false};
// Posted by the handler (sem_post is safe there) to wake the watchdog.
sem_t gWatchdogWake;
std::atomic<bool> gWatchdogStarted{false};

const char kFrameLine[] = "Nivex did not reach the end of its frame after the quit signal; it ends now.\n";
const char kQuitLine[] = "Nivex's quit did not end within its time after the quit signal; it ends now.\n";

typedef int (*SigactionFunction)(int, const struct sigaction*, struct sigaction*);

// The sigaction the player's own stands in front of: the C library's, or
// a sanitizer's in front of that.
SigactionFunction NextSigaction()
{
    static const SigactionFunction next = reinterpret_cast<SigactionFunction>(dlsym(RTLD_NEXT, "sigaction"));
    return next != nullptr ? next : &__sigaction;
}

void NoteQuitSignal(int signalNumber)
{
    if (gReceivedSignal.exchange(signalNumber) != 0)
        _exit(128 + signalNumber);
    if (gWatchdogStarted.load())
        sem_post(&gWatchdogWake);
}

timespec Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

bool IsPast(const timespec& deadline)
{
    const timespec now = Now();
    return now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec);
}

timespec SecondsFromNow(int seconds)
{
    timespec deadline = Now();
    deadline.tv_sec += seconds;
    return deadline;
}

void Nap()
{
    const timespec step = {0, 20 * 1000 * 1000};
    nanosleep(&step, nullptr);
}

[[noreturn]] void EndProcess(const char* line, size_t length)
{
    ssize_t written = write(STDERR_FILENO, line, length);
    (void)written;
    StopPlayerThreads();
    _exit(128 + gReceivedSignal.load());
}

// Counts `seconds` of time during which nothing holds the quit (a hold
// starts the count again once it ends); true when the quit was taken up
// first, when `untilTakenUp`.
bool CountsOut(int seconds, bool untilTakenUp)
{
    bool counting = false;
    timespec deadline = {};
    for (;;)
    {
        if (untilTakenUp && gQuitTakenUp.load())
            return false;
        if (IsQuitHeld())
            counting = false;
        else if (!counting)
        {
            deadline = SecondsFromNow(seconds);
            counting = true;
        }
        else if (IsPast(deadline))
            return true;
        Nap();
    }
}

// Waits for the first signal. The frame then has its time to reach its
// end, and the quit taken up its own time to end; a digest check of the
// loading thread that the quit waits for holds either count.
void* RunWatchdog(void*)
{
    while (sem_wait(&gWatchdogWake) != 0)
    {
        if (errno != EINTR)
            return nullptr;
    }
    if (CountsOut(kQuitWatchdogSeconds, true))
        EndProcess(kFrameLine, sizeof(kFrameLine) - 1);
    CountsOut(kQuitEndWatchdogSeconds, false);
    EndProcess(kQuitLine, sizeof(kQuitLine) - 1);
}

// Which step of the watchdog's start a test has fail, by the environment's
// NIVEX_TEST_WATCHDOG_FAILURE ("sem_init" or "pthread_create"): neither
// fails for real in a test run as root, and the player must still run,
// saying that it has no watchdog.
bool TestAsksToFail(const char* step)
{
    const char* failing = std::getenv("NIVEX_TEST_WATCHDOG_FAILURE");
    return failing != nullptr && std::strcmp(failing, step) == 0;
}

void StartWatchdog()
{
    const bool initFails = TestAsksToFail("sem_init");
    if (initFails || sem_init(&gWatchdogWake, 0, 0) != 0)
    {
        if (initFails)
            errno = ENOSYS;
        std::fprintf(stderr, "The quit's watchdog could not be set up (%s): a player whose frame or quit hangs after "
                             "a quit signal needs a second one.\n",
                     std::strerror(errno));
        return;
    }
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
    const int failure =
        TestAsksToFail("pthread_create") ? EAGAIN : pthread_create(&thread, &attributes, &RunWatchdog, nullptr);
    pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    gWatchdogStarted.store(failure == 0);
    if (failure != 0)
        std::fprintf(stderr, "The quit's watchdog did not start (%s): a player whose frame or quit hangs after a "
                             "quit signal needs a second one.\n",
                     std::strerror(failure));
}
} // namespace

// In front of the C library's: once the player keeps the quit signals, a
// library's new handler for one of them is not installed (the caller is
// told the player's is in place, as if it had been before). The script
// runtime installs its SIGQUIT thread dump while it starts, and restores
// what it found when it stops.
extern "C" __attribute__((visibility("default"))) int sigaction(int signalNumber,
                                                               const struct sigaction* __restrict action,
                                                               struct sigaction* __restrict previous) noexcept
{
    if (action != nullptr && gSignalsKept.load() && IsQuitSignal(signalNumber))
        return NextSigaction()(signalNumber, nullptr, previous);
    return NextSigaction()(signalNumber, action, previous);
}

void InstallQuitSignals()
{
    if (gSignalsKept.load())
        return;
    StartWatchdog();
    struct sigaction action = {};
    action.sa_handler = &NoteQuitSignal;
    sigemptyset(&action.sa_mask);
    // The frame's waits and reads go on; the frame's end looks at the flag.
    action.sa_flags = SA_RESTART;
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    for (int signalNumber : kQuitSignals)
    {
        NextSigaction()(signalNumber, &action, nullptr);
        sigaddset(&quitSignals, signalNumber);
    }
    gSignalsKept.store(true);
    // A parent that blocked them (a launcher, a test holding a signal
    // until the player can take it) must not keep them from the player:
    // one pending now is taken at once, by the handler above.
    pthread_sigmask(SIG_UNBLOCK, &quitSignals, nullptr);
}

int TakeUpQuitSignal()
{
    const int signalNumber = gReceivedSignal.load();
    if (signalNumber != 0)
        gQuitTakenUp.store(true);
    return signalNumber;
}
