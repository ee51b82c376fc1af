// The platform touch layer: the tracker's records, its double-tap rule, the
// touch-script reader and the whole path into the engine's touch slots.

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Touch/TouchScript.h"
#include "Platform/Touch/TouchTracker.h"
#include "Runtime/Input/TouchInput.h"

namespace
{
struct Delivered
{
    PlatformTouch changed;
    std::vector<PlatformTouch> all;
};
std::vector<Delivered> gDelivered;

void Record(const PlatformTouch* changed, size_t changedCount, const PlatformTouch* all, size_t allCount)
{
    ASSERT_EQ(changedCount, 1u);
    gDelivered.push_back(Delivered{changed[0], std::vector<PlatformTouch>(all, all + allCount)});
}

class TouchTrackerTest : public ::testing::Test
{
protected:
    void SetUp() override { gDelivered.clear(); }
    TouchTracker m_Tracker{&Record};
};

TEST_F(TouchTrackerTest, RecordsCarryIdentityPhaseLocationsAndTheFullSet)
{
    m_Tracker.Begin(5, 10, 20, 1.0);
    m_Tracker.Begin(6, 100, 200, 1.1);
    m_Tracker.Move(5, 15, 25, 1.2);
    m_Tracker.End(5, 15, 25, 1.3);
    m_Tracker.Move(99, 0, 0, 1.4); // a finger that is not down: nothing
    ASSERT_EQ(gDelivered.size(), 4u);

    const PlatformTouch& moved = gDelivered[2].changed;
    EXPECT_EQ(moved.identity, gDelivered[0].changed.identity);
    EXPECT_NE(moved.identity, gDelivered[1].changed.identity);
    EXPECT_EQ(moved.phase, kTouchMoved);
    EXPECT_EQ(moved.location.x, 15.0f);
    EXPECT_EQ(moved.previousLocation.x, 10.0f);
    EXPECT_EQ(moved.timestamp, 1.2);
    ASSERT_EQ(gDelivered[2].all.size(), 2u);
    EXPECT_EQ(gDelivered[2].all[1].phase, kTouchStationary);

    // The ended touch is still in its event's full set, and gone afterwards.
    EXPECT_EQ(gDelivered[3].changed.phase, kTouchEnded);
    EXPECT_EQ(gDelivered[3].all.size(), 2u);
    EXPECT_EQ(m_Tracker.GetTouchCountOnScreen(), 1u);

    // A source reusing a finger key gets a new identity.
    m_Tracker.Begin(5, 10, 20, 2.0);
    EXPECT_NE(gDelivered.back().changed.identity, gDelivered[0].changed.identity);
    EXPECT_NE(gDelivered.back().changed.identity, 0u);
}

TEST_F(TouchTrackerTest, DoubleTapRule)
{
    struct Step
    {
        double begin;
        float x;
        float moveTo; // where it goes before lifting
        double end;
        int expectedTaps;
    };
    const Step steps[] = {
        {0.0, 50, 50, 0.1, 1},
        {0.3, 55, 55, 0.4, 2},   // near in time and place
        {0.6, 60, 60, 0.7, 3},
        {1.2, 60, 60, 1.3, 1},   // too late
        {1.4, 120, 120, 1.5, 1}, // too far
        {1.6, 120, 200, 1.7, 2}, // counts, but it slides away: no tap
        {1.8, 120, 120, 1.9, 1},
    };
    for (const Step& step : steps)
    {
        m_Tracker.Begin(1, step.x, 0, step.begin);
        EXPECT_EQ(gDelivered.back().changed.tapCount, step.expectedTaps) << step.begin;
        m_Tracker.Move(1, step.moveTo, 0, step.begin + 0.05);
        m_Tracker.End(1, step.moveTo, 0, step.end);
        EXPECT_EQ(gDelivered.back().changed.tapCount, step.expectedTaps);
    }
    // A cancelled touch is no tap either.
    m_Tracker.Begin(1, 120, 0, 2.0);
    m_Tracker.Cancel(1, 2.05);
    EXPECT_EQ(gDelivered.back().changed.phase, kTouchCanceled);
    m_Tracker.Begin(1, 120, 0, 2.1);
    EXPECT_EQ(gDelivered.back().changed.tapCount, 1);
}

TEST(TouchScript, ParsesSortsAndRefusesBadLines)
{
    std::vector<ScriptedTouchEvent> events;
    std::string error;
    ASSERT_TRUE(ParseTouchScript("# a tap\n\n0.2 1 ended 12 20\n0.1  1 began 10.5 20\n0.2 2 cancelled 0 0\n",
                                 events, error))
        << error;
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].phase, kTouchBegan);
    EXPECT_EQ(events[0].x, 10.5f);
    EXPECT_EQ(events[1].phase, kTouchEnded);
    EXPECT_EQ(events[2].phase, kTouchCanceled);
    EXPECT_EQ(events[2].finger, 2);

    struct Bad
    {
        const char* text;
        const char* error;
    };
    const Bad bad[] = {
        {"0.1 1 began 10\n", "Touch script line 1: expected seconds, finger, phase, x and y"},
        {"\n-1 1 began 10 20\n", "Touch script line 2: '-1' is not a time of 0 seconds or more"},
        {"0.1 1.5 began 10 20\n", "Touch script line 1: '1.5' is not a finger number"},
        {"0.1 1 stationary 10 20\n", "Touch script line 1: 'stationary' is not one of began, moved, ended, cancelled"},
        {"0.1 1 Began 10 20\n", "Touch script line 1: 'Began' is not one of began, moved, ended, cancelled"},
        {"0.1 1 began ten 20\n", "Touch script line 1: 'ten 20' is not a location"},
        {"nan 1 began 10 20\n", "Touch script line 1: 'nan' is not a time of 0 seconds or more"},
        // A number too large is called so, with the most its field takes.
        {"1e400 1 began 10 20\n", "Touch script line 1: the time '1e400' is too large"},
        {"0.1 2e15 began 10 20\n",
         "Touch script line 1: the finger number '2e15' is too large (at most 1000000000000000 either way)"},
        {"0.1 1e400 began 10 20\n",
         "Touch script line 1: the finger number '1e400' is too large (at most 1000000000000000 either way)"},
        {"0.1 1 began 10 2000000\n",
         "Touch script line 1: the location '10 2000000' is too large (at most 1000000 either way)"},
        {"0.1 1 began -1e400 20\n",
         "Touch script line 1: the location '-1e400 20' is too large (at most 1000000 either way)"},
    };
    for (const Bad& b : bad)
    {
        EXPECT_FALSE(ParseTouchScript(b.text, events, error)) << b.text;
        EXPECT_EQ(error, b.error);
    }
    EXPECT_FALSE(LoadTouchScript("/nonexistent/touches.txt", events, error));
    EXPECT_EQ(error, "Could not read the touch script /nonexistent/touches.txt: No such file or directory");
}

// A scripted tap between two repaints, through the default delivery into the
// engine's touch slots: began in one frame, ended in the next.
TEST(TouchScript, PlaysIntoTheEngineTouchSlots)
{
    std::vector<ScriptedTouchEvent> events;
    std::string error;
    ASSERT_TRUE(ParseTouchScript("0.00 1 began 10 20\n0.01 1 ended 10 20\n0.05 2 began 30 40\n", events, error));
    InputStart();
    TouchTracker tracker;
    TouchScriptPlayer player(events);
    std::string failure;
    EXPECT_TRUE(player.PlayUntil(0.02, tracker, failure));
    EXPECT_FALSE(player.IsFinished());
    TouchesEndFrame();
    Touch touch;
    ASSERT_EQ(GetTouchCount(), 1u);
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(touch.phase, kTouchBegan);
    EXPECT_EQ(touch.tapCount, 1);
    EXPECT_TRUE(player.PlayUntil(0.06, tracker, failure));
    EXPECT_TRUE(player.IsFinished());
    TouchesEndFrame();
    ASSERT_EQ(GetTouchCount(), 2u);
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(touch.phase, kTouchEnded);
    ASSERT_TRUE(GetTouch(1, touch));
    EXPECT_EQ(touch.phase, kTouchBegan);
    EXPECT_EQ(touch.fingerId, 1);
    InputShutdown();
}
// An event at a point off the window fails the script by its line, as a
// play script's tap off the screen does: the window's last pixels are on
// it, a cancel has no point, and nothing of the failing event or after it
// is played.
TEST(TouchScript, AnEventOffTheWindowFailsByItsLineAndPlaysNothingMore)
{
    const struct
    {
        const char* script;
        const char* failure; // empty: every event plays
        unsigned touchesBeforeIt;
    } rows[] = {
        {"0 1 began 0 0\n0.01 1 ended 319.5 479\n0.01 2 cancelled -5 -5\n", "", 1},
        {"0 1 began 320 10\n", "1: the point 320,10 is off the screen of 320 x 480 pixels", 0},
        {"0 1 began -5 10\n", "1: the point -5,10 is off the screen of 320 x 480 pixels", 0},
        {"# a tap\n0 1 began 10 10\n0 1 moved 10 480\n0 1 ended 10 10\n",
         "3: the point 10,480 is off the screen of 320 x 480 pixels", 1},
        {"0 1 began 10 10\n0 1 ended 2000 2000\n", "2: the point 2000,2000 is off the screen of 320 x 480 pixels",
         1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.script);
        std::vector<ScriptedTouchEvent> events;
        std::string error;
        ASSERT_TRUE(ParseTouchScript(row.script, events, error)) << error;
        InputStart();
        TouchTracker tracker;
        TouchScriptPlayer player(events);
        player.SetWindowSize(320, 480);
        std::string failure;
        EXPECT_EQ(player.PlayUntil(1.0, tracker, failure), row.failure[0] == '\0');
        EXPECT_EQ(failure, row.failure);
        EXPECT_TRUE(player.IsFinished());
        TouchesEndFrame();
        EXPECT_EQ(GetTouchCount(), row.touchesBeforeIt);
        InputShutdown();
    }
}
} // namespace
