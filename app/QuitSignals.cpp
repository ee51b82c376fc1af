#include "app/QuitSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>

namespace
{
// Lock-free, so the exchange is safe in a handler; whichever thread takes
// the second signal sees the first one's number.
std::atomic<int> gReceivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler's flag must be lock-free");

void NoteQuitSignal(int signalNumber)
{
    if (gReceivedSignal.exchange(signalNumber) != 0)
        _exit(128 + signalNumber);
}
} // namespace

void InstallQuitSignals()
{
    struct sigaction action = {};
    action.sa_handler = &NoteQuitSignal;
    sigemptyset(&action.sa_mask);
    // The frame's waits and reads go on; the frame's end looks at the flag.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
}

int ReceivedQuitSignal()
{
    return gReceivedSignal.load();
}
