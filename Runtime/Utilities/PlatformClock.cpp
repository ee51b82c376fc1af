/*
 * Reports monotonic time relative to a start value held in a function-local static.
 */
#include "Runtime/Utilities/PlatformClock.h"

#include <time.h>

namespace
{
double MonotonicSeconds()
{
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0.0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
} // namespace

double SecondsSinceStartup()
{
    // Initialised once, thread-safely, by whichever thread asks first.
    static const double s_Start = MonotonicSeconds();
    // The start is taken before this reading, so the first call returns about zero.
    return MonotonicSeconds() - s_Start;
}

bool IsGamePlaying()
{
    return true;
}
