#include "Runtime/Utilities/PlatformClock.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>

namespace
{
double MonotonicNow()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Run in a fresh process, so that this is the clock's first call there.
TEST(PlatformClockDeathTest, TheFirstCallReadsZero)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            double first = SecondsSinceStartup();
            std::exit(first >= 0.0 && first < 0.001 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Later calls advance with the system's monotonic clock and never go back.
TEST(PlatformClock, AdvancesWithTheMonotonicClock)
{
    double systemStart = MonotonicNow();
    double first = SecondsSinceStartup();
    struct timespec pause = {0, 50 * 1000 * 1000};
    nanosleep(&pause, NULL);
    double previous = first;
    for (int i = 0; i < 1000; ++i)
    {
        double now = SecondsSinceStartup();
        ASSERT_GE(now, previous);
        previous = now;
    }
    double systemElapsed = MonotonicNow() - systemStart;
    double elapsed = SecondsSinceStartup() - first;
    EXPECT_GE(elapsed, 0.045);
    EXPECT_NEAR(elapsed, systemElapsed, 0.005);
}
} // namespace
