#include "Runtime/Utilities/QuitHold.h"

#include <sched.h>

#include <atomic>
#include <cstring>

namespace
{
// Read by the watchdog's thread while other threads take and give holds.
std::atomic<int> gQuitHolds{0};
std::atomic<unsigned long> gQuitHoldChanges{0};
std::atomic<unsigned long> gQuitHoldSerials{0};

// The holds' texts, in slots the watchdog reads without a lock: a slot is
// free, being written or emptied by its hold, standing, or being copied by
// the watchdog (its hold then waits the copy's few bytes before it goes).
enum SlotState
{
    kFree,
    kBusy,
    kStanding,
    kBeingCopied
};

struct Slot
{
    std::atomic<int> state{kFree};
    unsigned long serial = 0;
    char text[kQuitHoldTextBytes] = {};
};

// Nested and parallel holds are few (the start-up, a first open, its
// check, on two threads); a hold beyond them still holds, without a text.
const int kSlots = 8;
Slot gSlots[kSlots];
} // namespace

QuitHold::QuitHold(const char* what) : m_Slot(-1)
{
    for (int i = 0; i < kSlots && m_Slot < 0; ++i)
    {
        int expected = kFree;
        if (!gSlots[i].state.compare_exchange_strong(expected, kBusy))
            continue;
        std::strncpy(gSlots[i].text, what, kQuitHoldTextBytes - 1);
        gSlots[i].text[kQuitHoldTextBytes - 1] = '\0';
        gSlots[i].serial = gQuitHoldSerials.fetch_add(1) + 1;
        gSlots[i].state.store(kStanding);
        m_Slot = i;
    }
    gQuitHolds.fetch_add(1);
    gQuitHoldChanges.fetch_add(1);
}

QuitHold::~QuitHold()
{
    gQuitHolds.fetch_sub(1);
    gQuitHoldChanges.fetch_add(1);
    if (m_Slot < 0)
        return;
    Slot& slot = gSlots[m_Slot];
    int expected = kStanding;
    while (!slot.state.compare_exchange_weak(expected, kFree))
    {
        expected = kStanding;
        sched_yield();
    }
}

bool IsQuitHeld()
{
    return gQuitHolds.load() > 0;
}

unsigned long QuitHoldChanges()
{
    return gQuitHoldChanges.load();
}

bool CopyNewestQuitHoldText(char* text)
{
    bool found = false;
    unsigned long newest = 0;
    for (Slot& slot : gSlots)
    {
        int expected = kStanding;
        if (!slot.state.compare_exchange_strong(expected, kBeingCopied))
            continue;
        if (slot.serial > newest)
        {
            newest = slot.serial;
            std::memcpy(text, slot.text, kQuitHoldTextBytes);
            found = true;
        }
        slot.state.store(kStanding);
    }
    return found;
}
