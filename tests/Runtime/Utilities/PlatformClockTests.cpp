#include "Runtime/Utilities/PlatformClock.h"

#include <gtest/gtest.h>

#include <time.h>

namespace
{
TEST(PlatformClock, CountsForwardFromTheFirstCall)
{
    double first = SecondsSinceStartup();
    EXPECT_GE(first, 0.0);

    struct timespec pause = {0, 50 * 1000 * 1000};
    nanosleep(&pause, NULL);
    double later = SecondsSinceStartup();
    // Only the lower bound of the pause is checked; a busy machine may take longer.
    EXPECT_GE(later - first, 0.045);
    EXPECT_TRUE(IsGamePlaying());
}
} // namespace
