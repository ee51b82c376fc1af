// The play log's frame of each line: a play's wait-log stamps the frame
// that logged its line, numbered as Time.frameCount numbers frames.
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Utilities/LogAssert.h"
#include "app/PlayLog.h"

// Lines before the first frame is set are frame 1's; a line of the main
// thread is the frame set when it is reported, taken over later or not; a
// line of another thread is the frame the main thread takes it over before.
TEST(PlayLogTest, EachLineIsTheFrameItWasReportedIn)
{
    PlayLog log;
    log.Listen();
    LogString("during start-up");
    log.SetFrame(7);
    LogString("in frame 7");
    log.SetFrame(8);
    std::thread([] { LogString("off the main thread"); }).join();
    LogString("in frame 8");
    log.SetFrame(9);
    log.TakeNewLines();
    log.StopListening();

    struct Row
    {
        const char* message;
        int frame;
    };
    const Row rows[] = {{"during start-up", 1}, {"in frame 7", 7}, {"off the main thread", 9}, {"in frame 8", 8}};
    ASSERT_EQ(log.GetLines().size(), sizeof(rows) / sizeof(rows[0]));
    for (size_t i = 0; i < log.GetLines().size(); ++i)
    {
        EXPECT_EQ(log.GetLines()[i].message, rows[i].message);
        EXPECT_EQ(log.GetLines()[i].frame, rows[i].frame) << rows[i].message;
    }
}
