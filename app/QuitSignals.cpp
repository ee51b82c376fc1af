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

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/QuitHold.h"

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
// Posted by the handler (sem_post is safe there) to wake the watchdog; set
// up before the handler is installed.
sem_t gWatchdogWake;
std::atomic<bool> gWatchdogWakeReady{false};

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
    const int savedErrno = errno;
    if (gReceivedSignal.exchange(signalNumber) != 0)
        _exit(128 + signalNumber);
    // Counted even before the watchdog's thread runs: it finds the post.
    if (gWatchdogWakeReady.load())
        sem_post(&gWatchdogWake);
    errno = savedErrno;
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

void WriteAll(int fd, const char* bytes, size_t length)
{
    while (length > 0)
    {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        length -= size_t(written);
    }
}

// The watchdog's end makes no call that can wait for another thread: the
// main thread it ends is stuck, maybe inside stdio, the log or a kit, with
// their locks held. Its lines are constants, or made in its own buffers,
// written straight to the descriptor; _exit runs no library's teardown, so
// the audio output's threads, still mixing, meet none (they end with the
// process).
[[noreturn]] void EndProcess(const char* line, size_t length)
{
    WriteAll(STDERR_FILENO, line, length);
    _exit(128 + gReceivedSignal.load());
}

// A line of the watchdog's, made in its own buffer and written at once, so
// that no other thread's output lands inside it.
class WatchdogLine
{
public:
    WatchdogLine& operator<<(const char* text)
    {
        for (; *text != '\0' && m_Length < sizeof(m_Bytes); ++text)
            m_Bytes[m_Length++] = *text;
        return *this;
    }
    WatchdogLine& operator<<(int number)
    {
        char digits[16];
        int count = 0;
        do
        {
            digits[count++] = char('0' + number % 10);
            number /= 10;
        } while (number > 0 && count < int(sizeof(digits)));
        while (count > 0 && m_Length < sizeof(m_Bytes))
            m_Bytes[m_Length++] = digits[--count];
        return *this;
    }
    void Write() const { WriteAll(STDERR_FILENO, m_Bytes, m_Length); }
    [[noreturn]] void WriteAndEnd() const { EndProcess(m_Bytes, m_Length); }

private:
    char m_Bytes[kQuitHoldTextBytes + 128];
    size_t m_Length = 0;
};

// The seconds the watchdog lets holds stand unchanged.
int gQuitHoldSeconds = kQuitHoldWatchdogSeconds;
// The watchdog's own copy of what holds the quit.
char gHoldText[kQuitHoldTextBytes];
bool gHoldSaid = false;

// Once, when the quit first waits for a hold: what it waits for, and the
// way out for a user who will not wait.
void SayWhatHoldsTheQuit()
{
    if (gHoldSaid || !CopyNewestQuitHoldText(gHoldText))
        return;
    gHoldSaid = true;
    (WatchdogLine() << "The quit waits for " << gHoldText << "; a second quit signal ends Nivex at once.\n").Write();
}

[[noreturn]] void EndHeldQuit()
{
    if (!CopyNewestQuitHoldText(gHoldText))
        std::strcpy(gHoldText, "work on the game's files");
    (WatchdogLine() << "Nivex's quit waited " << gQuitHoldSeconds << " s for " << gHoldText
                    << ", which did not end; it ends now.\n")
        .WriteAndEnd();
}

// Counts `seconds` of time during which nothing holds the quit (a hold
// starts the count again once it ends); true when the quit was taken up
// first, when `untilTakenUp`. Holds that stand unchanged for
// gQuitHoldSeconds (a read that never returns) end the process.
bool CountsOut(int seconds, bool untilTakenUp)
{
    bool counting = false;
    timespec deadline = {};
    bool holdCounting = false;
    timespec holdDeadline = {};
    unsigned long holdChanges = 0;
    for (;;)
    {
        if (untilTakenUp && gQuitTakenUp.load())
            return false;
        if (IsQuitHeld())
        {
            counting = false;
            SayWhatHoldsTheQuit();
            const unsigned long changes = QuitHoldChanges();
            if (!holdCounting || changes != holdChanges)
            {
                holdDeadline = SecondsFromNow(gQuitHoldSeconds);
                holdChanges = changes;
                holdCounting = true;
            }
            else if (IsPast(holdDeadline))
                EndHeldQuit();
        }
        else
        {
            holdCounting = false;
            if (!counting)
            {
                deadline = SecondsFromNow(seconds);
                counting = true;
            }
            else if (IsPast(deadline))
                return true;
        }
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

#ifdef NIVEX_PLAYER_TEST_HOOKS
// The test build's moments, which no test can bring about in the player
// users run (the build users run has none of this):
// NIVEX_TEST_WATCHDOG_FAILURE ("sem_init" or "pthread_create") fails that
// step of the watchdog's start, which never fails for real in a test run
// as root; NIVEX_TEST_WATCHDOG_SLOW_START holds the making of the
// watchdog's thread that many milliseconds, after a line that tells the
// test its signals now come while the thread is made;
// NIVEX_TEST_STICK_AT_QUIT names a lock ("stdout", "stderr" or "log": the
// console text the log holds for later) that the main thread, once a quit
// signal has come, takes and never gives back; NIVEX_TEST_QUIT_HOLD_SECONDS
// shortens the watchdog's bound on a quit that waits.
bool TestAsksToFail(const char* step)
{
    const char* failing = std::getenv("NIVEX_TEST_WATCHDOG_FAILURE");
    return failing != nullptr && std::strcmp(failing, step) == 0;
}

void HoldForTestBeforeWatchdogThread()
{
    const char* hold = std::getenv("NIVEX_TEST_WATCHDOG_SLOW_START");
    const long milliseconds = hold != nullptr ? std::strtol(hold, nullptr, 10) : 0;
    if (milliseconds <= 0)
        return;
    std::fprintf(stderr, "The quit's watchdog is made slowly, for a test.\n");
    timespec left = {milliseconds / 1000, (milliseconds % 1000) * 1000 * 1000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
    {
    }
}

enum StickAtQuit
{
    kDoNotStick,
    kStickInStdout,
    kStickInStderr,
    kStickInLog
};
StickAtQuit gStickAtQuit = kDoNotStick;

void ReadTestSettings()
{
    const char* lock = std::getenv("NIVEX_TEST_STICK_AT_QUIT");
    if (lock != nullptr && std::strcmp(lock, "stdout") == 0)
        gStickAtQuit = kStickInStdout;
    else if (lock != nullptr && std::strcmp(lock, "stderr") == 0)
        gStickAtQuit = kStickInStderr;
    else if (lock != nullptr && std::strcmp(lock, "log") == 0)
        gStickAtQuit = kStickInLog;
    const char* holdSeconds = std::getenv("NIVEX_TEST_QUIT_HOLD_SECONDS");
    if (holdSeconds != nullptr && std::atoi(holdSeconds) > 0)
        gQuitHoldSeconds = std::atoi(holdSeconds);
}

[[noreturn]] void StickForever()
{
    for (;;)
        pause();
}

void StickAtQuitForTest()
{
    switch (gStickAtQuit)
    {
        case kDoNotStick: return;
        case kStickInStdout: flockfile(stdout); break;
        case kStickInStderr: flockfile(stderr); break;
        case kStickInLog: RunWithHeldConsoleTextLockedForTests(&StickForever); break;
    }
    StickForever();
}
#else
bool TestAsksToFail(const char*)
{
    return false;
}
void HoldForTestBeforeWatchdogThread() {}
void ReadTestSettings() {}
void StickAtQuitForTest() {}
#endif

sigset_t QuitSignalSet()
{
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    for (int signalNumber : kQuitSignals)
        sigaddset(&quitSignals, signalNumber);
    return quitSignals;
}

// The semaphore the handler posts; false when there is none.
bool SetUpWatchdogWake()
{
    const bool initFails = TestAsksToFail("sem_init");
    if (initFails || sem_init(&gWatchdogWake, 0, 0) != 0)
    {
        if (initFails)
            errno = ENOSYS;
        std::fprintf(stderr, "The quit's watchdog could not be set up (%s): a player whose frame or quit hangs after "
                             "a quit signal needs a second one.\n",
                     std::strerror(errno));
        return false;
    }
    gWatchdogWakeReady.store(true);
    return true;
}

void StartWatchdogThread()
{
    HoldForTestBeforeWatchdogThread();
    // The watchdog keeps the four signals blocked whatever the caller's
    // mask: the handler runs on the threads that play, the watchdog only
    // waits for its post.
    const sigset_t quitSignals = QuitSignalSet();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    pthread_attr_setsigmask_np(&attributes, &quitSignals);
    pthread_t thread;
    const int failure =
        TestAsksToFail("pthread_create") ? EAGAIN : pthread_create(&thread, &attributes, &RunWatchdog, nullptr);
    pthread_attr_destroy(&attributes);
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
    // Blocked first: a signal from here on waits, pending, until the
    // handler and the watchdog stand (however slow the watchdog's start),
    // and never meets the default action (an end, or a core for SIGQUIT).
    // Threads made meanwhile start with them blocked too.
    const sigset_t quitSignals = QuitSignalSet();
    pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);
    ReadTestSettings();
    const bool watchdogCanWake = SetUpWatchdogWake();
    struct sigaction action = {};
    action.sa_handler = &NoteQuitSignal;
    sigemptyset(&action.sa_mask);
    // The frame's waits and reads go on; the frame's end looks at the flag.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kQuitSignals)
    {
        // One the parent left ignored stays so (nohup's SIGHUP, a shell's
        // SIGINT for a job in the background), as every program started
        // that way expects; a signal of it pending meanwhile was dropped.
        struct sigaction inherited = {};
        if (NextSigaction()(signalNumber, nullptr, &inherited) == 0 && !(inherited.sa_flags & SA_SIGINFO) &&
            inherited.sa_handler == SIG_IGN)
            continue;
        NextSigaction()(signalNumber, &action, nullptr);
    }
    gSignalsKept.store(true);
    if (watchdogCanWake)
        StartWatchdogThread();
    // Unblocked here also when a parent blocked them (a launcher, a test
    // holding a signal until the player can take it): one pending now is
    // taken at once, by the handler above.
    pthread_sigmask(SIG_UNBLOCK, &quitSignals, nullptr);
}

int TakeUpQuitSignal()
{
    const int signalNumber = gReceivedSignal.load();
    if (signalNumber != 0)
    {
        StickAtQuitForTest();
        gQuitTakenUp.store(true);
    }
    return signalNumber;
}
