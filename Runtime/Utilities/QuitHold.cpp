#include "Runtime/Utilities/QuitHold.h"

#include <atomic>

namespace
{
// Read by the watchdog's thread while other threads take and give holds.
std::atomic<int> gQuitHolds{0};
} // namespace

QuitHold::QuitHold()
{
    gQuitHolds.fetch_add(1);
}

QuitHold::~QuitHold()
{
    gQuitHolds.fetch_sub(1);
}

bool IsQuitHeld()
{
    return gQuitHolds.load() > 0;
}
