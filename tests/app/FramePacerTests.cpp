#include <gtest/gtest.h>

#include "app/FramePacer.h"

// With a fixed frame time the clock is simulated: frames run back to back,
// handling window events once each, and no repaint timer is ever started.
TEST(FramePacerTest, AFixedFrameTimeRunsFramesWithoutTheRepaintTimer)
{
    FramePacer pacer(0.0333);
    EXPECT_FALSE(pacer.WaitsForRepaintTimer());
    int idleCalls = 0;
    for (int frame = 0; frame < 300; ++frame)
    {
        pacer.WaitForNextFrame([&] { ++idleCalls; });
        pacer.FrameDone();
    }
    EXPECT_EQ(idleCalls, 300);
    EXPECT_FALSE(pacer.PacingThreadStarted());
}

// Following real time, frames wait for the pacing thread's repaint.
TEST(FramePacerTest, RealTimeFramesWaitForTheRepaintTimer)
{
    FramePacer pacer(0.0);
    EXPECT_TRUE(pacer.WaitsForRepaintTimer());
    int idleCalls = 0;
    pacer.WaitForNextFrame([&] { ++idleCalls; });
    EXPECT_TRUE(pacer.PacingThreadStarted());
    EXPECT_GE(idleCalls, 1);
    pacer.FrameDone();
}
