/*
 * Checks the path from platform touches to polled touches, simulated mouse input and GUI events.
 * HandleTouches takes in events as they arrive, TouchesEndFrame turns them into the frame that
 * readers see and drives the mouse keys of the input manager, and NextFrame then ends the
 * manager's own frame. The touch layer is reached through free functions and keeps its state
 * between calls, so the fixture starts it and shuts it down around each test. Acceleration
 * samples, device orientation and the copying of event records are covered at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/ScreenManager.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"

namespace
{
// A global list, because the GUI queue hook is a plain function pointer. It stores copies, so a
// test can inspect the events after the call that sent them.
std::vector<InputEvent> gGUIEvents;
void CaptureGUIEvent(const InputEvent& event)
{
    gGUIEvents.push_back(event);
}

// The touch layer over a 320 x 480 portrait screen with an input manager in
// its slot. Events are given in window points, origin top left.
class TouchInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        m_Input = Object::Produce<InputManager>();
        // The touch layer has no parameter for the input manager, so the manager has to sit in its
        // global slot before InputStart runs.
        GetGlobalManagerTable().managers[kInputManagerSlot] = m_Input;
        CreateScreenManager();
        ScreenManagerInstance().SetPhysicalSize(320, 480);
        ScreenManagerInstance().SetScreenOrientation(kPortrait);
        // One test raises the scale to 2, so it is set back here for whichever test runs next.
        SetTouchContentScale(1.0f);
        gGUIEvents.clear();
        SetGUIEventQueueFunction(&CaptureGUIEvent);
        InputStart();
    }
    void TearDown() override
    {
        // Teardown undoes the setup from the outside in: the touch layer stops while the screen
        // and input managers still exist, and the slot is emptied before its object is deleted, so
        // that it does not point at freed memory.
        InputShutdown();
        SetGUIEventQueueFunction(nullptr);
        ReleaseScreenManager();
        GetGlobalManagerTable().managers[kInputManagerSlot] = nullptr;
        DeleteObject(m_Input);
    }

    // The previous location comes from the caller, and movement is measured from it, so a test
    // must chain it by hand from one event to the next.
    static PlatformTouch Make(uint64_t id, int phase, float x, float y, float previousX, float previousY,
                              double time, int taps = 1)
    {
        PlatformTouch touch;
        touch.identity = id;
        touch.phase = phase;
        touch.location = Vector2f(x, y);
        touch.previousLocation = Vector2f(previousX, previousY);
        touch.tapCount = taps;
        touch.timestamp = time;
        return touch;
    }

    // One event whose full set is the changed touches plus `others`.
    void Event(const std::vector<PlatformTouch>& changed, const std::vector<PlatformTouch>& others = {})
    {
        std::vector<PlatformTouch> all = changed;
        all.insert(all.end(), others.begin(), others.end());
        HandleTouches(changed.data(), changed.size(), all.data(), all.size());
    }

    // Closes the input frame, then the player loop's end of frame.
    void Repaint()
    {
        // TouchesEndFrame sets the mouse keys, and NextFrame would clear their down and up marks.
        // Tests that look at those marks call the two apart and check in between.
        TouchesEndFrame();
        m_Input->NextFrame();
    }

    std::vector<Touch> Touches()
    {
        std::vector<Touch> touches(GetTouchCount());
        for (size_t i = 0; i < touches.size(); ++i)
            EXPECT_TRUE(GetTouch(i, touches[i]));
        // Reading one past the end must fail, so this helper also checks the bound each time it is
        // used.
        Touch extra;
        EXPECT_FALSE(GetTouch(touches.size(), extra));
        return touches;
    }

    InputManager* m_Input = nullptr;
};

TEST_F(TouchInputTest, ATapWithinOneFrameIsBeganThenEndedThenGone)
{
    Event({Make(7, kTouchBegan, 10, 20, 10, 20, 1.0)});
    // The end arrives before the frame closes. The began phase is shown first and the end is held
    // back one frame, so code that polls once a frame sees both.
    Event({Make(7, kTouchEnded, 12, 20, 10, 20, 1.01)});
    Repaint();
    std::vector<Touch> touches = Touches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, kTouchBegan);
    EXPECT_EQ(touches[0].fingerId, 0);
    // Both events' movement, in screen pixels (y flipped in portrait).
    EXPECT_FLOAT_EQ(touches[0].position.x, 12.0f);
    // The window's origin is at the top and the screen's at the bottom, so y is 480 - 20 = 460.
    EXPECT_FLOAT_EQ(touches[0].position.y, 460.0f);
    EXPECT_FLOAT_EQ(touches[0].deltaPosition.x, 2.0f);
    EXPECT_NEAR(touches[0].deltaTime, 0.01f, 1e-4f);

    // With no new event, this frame delivers the held back end. The movement was already reported
    // with the began phase and must not be counted twice.
    Repaint();
    touches = Touches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, kTouchEnded);
    EXPECT_EQ(touches[0].fingerId, 0);
    EXPECT_EQ(touches[0].deltaPosition.x, 0.0f);

    Repaint();
    EXPECT_TRUE(Touches().empty());
    EXPECT_EQ(GetActiveTouchCount(), 0u);
}

TEST_F(TouchInputTest, StationaryMovedAndRepeatedEventsOfOneFrame)
{
    Event({Make(1, kTouchBegan, 100, 100, 100, 100, 1.0)});
    Repaint();
    Event({Make(1, kTouchMoved, 105, 100, 100, 100, 1.1)});
    Event({Make(1, kTouchMoved, 108, 100, 105, 100, 1.2)});
    Repaint();
    std::vector<Touch> touches = Touches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, kTouchMoved);
    // The two events add up: 5 + 3 = 8 pixels, over the 0.2 seconds from 1.0 to 1.2.
    EXPECT_FLOAT_EQ(touches[0].deltaPosition.x, 8.0f);
    EXPECT_NEAR(touches[0].deltaTime, 0.2f, 1e-4f);

    // Nothing heard: stationary, no movement, the last time change kept.
    Repaint();
    touches = Touches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, kTouchStationary);
    EXPECT_EQ(touches[0].deltaPosition.x, 0.0f);
    EXPECT_NEAR(touches[0].deltaTime, 0.2f, 1e-4f);
    EXPECT_FLOAT_EQ(touches[0].position.x, 108.0f);

    // A began phase survives a later moved event of the same frame.
    Event({Make(2, kTouchBegan, 50, 50, 50, 50, 1.3)}, {Make(1, kTouchStationary, 108, 100, 108, 100, 1.2)});
    Event({Make(2, kTouchMoved, 60, 50, 50, 50, 1.35)}, {Make(1, kTouchStationary, 108, 100, 108, 100, 1.2)});
    Repaint();
    touches = Touches();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, kTouchStationary);
    EXPECT_EQ(touches[1].phase, kTouchBegan);
    EXPECT_EQ(touches[1].fingerId, 1);
    EXPECT_FLOAT_EQ(touches[1].deltaPosition.x, 10.0f);
}

TEST_F(TouchInputTest, PositionsFollowTheScreenOrientation)
{
    struct Case
    {
        int panelWidth, panelHeight, orientation;
        float x, y; // (10, 20) at content scale 2
    };
    // The 320 x 480 panel: portrait 320 x 480, landscape 480 x 320. The
    // 480 x 320 panel: landscape left unturned, landscape right half a turn,
    // portrait (320 x 480) a quarter turn counter-clockwise, upside down
    // clockwise; the window point lands where the picture shows it.
    const Case cases[] = {{320, 480, kPortrait, 20, 440},     {320, 480, kPortraitUpsideDown, 300, 40},
                          {320, 480, kLandscapeLeft, 40, 20}, {320, 480, kLandscapeRight, 440, 300},
                          {480, 320, kLandscapeLeft, 20, 280}, {480, 320, kLandscapeRight, 460, 40},
                          {480, 320, kPortrait, 280, 460},     {480, 320, kPortraitUpsideDown, 40, 20}};
    SetTouchContentScale(2.0f);
    uint64_t id = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.panelWidth) + "x" + std::to_string(c.panelHeight) + " orientation " +
                     std::to_string(c.orientation));
        ScreenManagerInstance().SetPhysicalSize(c.panelWidth, c.panelHeight);
        ScreenManagerInstance().SetScreenOrientation(c.orientation);
        // A new identity per case keeps the touch from being taken for the one that ended in the
        // case before.
        Event({Make(++id, kTouchBegan, 10, 20, 10, 20, 1.0)});
        Repaint();
        std::vector<Touch> touches = Touches();
        ASSERT_EQ(touches.size(), 1u);
        EXPECT_FLOAT_EQ(touches[0].position.x, c.x);
        EXPECT_FLOAT_EQ(touches[0].position.y, c.y);
        Event({Make(id, kTouchEnded, 10, 20, 10, 20, 1.0)});
        // The first repaint reports the end and the second removes the touch, so the next case
        // starts with an empty list and can expect exactly one.
        Repaint();
        Repaint();
    }
}

TEST_F(TouchInputTest, ATouchMissingFromTheFullSetIsCancelled)
{
    // The capture has to exist before the events, since the message is logged while an event is
    // handled and not at the end of the frame.
    LogCapture log;
    Event({Make(1, kTouchBegan, 10, 10, 10, 10, 1.0), Make(2, kTouchBegan, 30, 30, 30, 30, 1.0)});
    Repaint();
    EXPECT_FALSE(log.Contains("Stale touch detected!"));
    // Touch 2 vanished without an end.
    Event({Make(1, kTouchMoved, 12, 10, 10, 10, 1.1)});
    EXPECT_EQ(log.Count("Stale touch detected!"), 1u);
    Repaint();
    std::vector<Touch> touches = Touches();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, kTouchMoved);
    EXPECT_EQ(touches[1].phase, kTouchCanceled);
    // The cancelled touch is still listed for this frame so that readers learn of it, but it is no
    // longer active: two are reported and one counts.
    EXPECT_EQ(GetActiveTouchCount(), 1u);
    // Its slot is free again for the next new touch.
    Event({Make(3, kTouchBegan, 50, 50, 50, 50, 1.2)}, {Make(1, kTouchStationary, 12, 10, 12, 10, 1.1)});
    Repaint();
    touches = Touches();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[1].fingerId, 1);
    EXPECT_EQ(touches[1].phase, kTouchBegan);
}

TEST_F(TouchInputTest, TheSeventeenthFingerIsIgnored)
{
    std::vector<PlatformTouch> fingers;
    for (uint64_t id = 1; id <= 17; ++id)
        fingers.push_back(Make(id, kTouchBegan, float(id), 10, float(id), 10, 1.0));
    Event(fingers);
    Repaint();
    std::vector<Touch> touches = Touches();
    ASSERT_EQ(touches.size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(touches[i].fingerId, i);
        EXPECT_FLOAT_EQ(touches[i].position.x, float(i + 1));
    }
    EXPECT_EQ(GetActiveTouchCount(), 16u);
}

TEST_F(TouchInputTest, TwoFingersDriveTheMouseAndTheGUI)
{
    // With y flipped, 480 - 380 = 100 and 480 - 180 = 300.
    PlatformTouch a = Make(1, kTouchBegan, 100, 380, 100, 380, 1.0);  // (100, 100) on screen
    PlatformTouch b = Make(2, kTouchBegan, 200, 180, 200, 180, 1.0, 2); // (200, 300)
    Event({a, b});
    // NextFrame is left out here, because the key and event checks belong to the frame that is
    // still open.
    TouchesEndFrame();
    // The mouse sits at the mean of the fingers: (100 + 200) / 2 = 150 and (100 + 300) / 2 = 200.
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().x, 150.0f);
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().y, 200.0f);
    // Two fingers hold the first two mouse keys, 323 and 324; a third finger would be needed for
    // 325.
    EXPECT_TRUE(m_Input->GetKey(323));
    EXPECT_TRUE(m_Input->GetKey(324));
    EXPECT_FALSE(m_Input->GetKey(325));
    // The jump from (0, 0) is the first movement: a drag, then both downs.
    ASSERT_EQ(gGUIEvents.size(), 3u);
    EXPECT_EQ(gGUIEvents[0].type, InputEvent::kMouseDrag);
    EXPECT_EQ(gGUIEvents[0].button, 1);
    EXPECT_EQ(gGUIEvents[1].type, InputEvent::kMouseDown);
    EXPECT_EQ(gGUIEvents[1].button, 0);
    EXPECT_EQ(gGUIEvents[2].type, InputEvent::kMouseDown);
    EXPECT_EQ(gGUIEvents[2].button, 1);
    for (const InputEvent& event : gGUIEvents)
    {
        // GUI coordinates: origin top left; the largest tap count.
        EXPECT_FLOAT_EQ(event.mousePosition.x, 150.0f);
        // GUI space flips y back: 480 - 200 = 280. The click count is 2 from the second finger,
        // although the first one has 1.
        EXPECT_FLOAT_EQ(event.mousePosition.y, 280.0f);
        EXPECT_EQ(event.clickCount, 2);
        EXPECT_FLOAT_EQ(event.pressure, 1.0f);
    }
    m_Input->NextFrame();

    // Lifting one finger: button 1 goes up in the next repaint, button 0 stays.
    gGUIEvents.clear();
    // The first finger is the one that lifts, yet button 1 goes up. Buttons follow the number of
    // fingers and not which finger is down.
    a.phase = kTouchEnded;
    b.phase = kTouchStationary;
    b.previousLocation = b.location;
    Event({a}, {b});
    TouchesEndFrame();
    EXPECT_TRUE(m_Input->GetKey(323));
    EXPECT_FALSE(m_Input->GetKeyDown(323));
    EXPECT_FALSE(m_Input->GetKey(324));
    EXPECT_TRUE(m_Input->GetKeyUp(324));
    ASSERT_FALSE(gGUIEvents.empty());
    EXPECT_EQ(gGUIEvents.back().type, InputEvent::kMouseUp);
    EXPECT_EQ(gGUIEvents.back().button, 1);
    m_Input->NextFrame();

    // The last finger moves: a drag with button 0; then it lifts: mouse up.
    gGUIEvents.clear();
    b.phase = kTouchMoved;
    // The old location must be saved before the new one is written, or the touch would seem not to
    // have moved.
    b.previousLocation = b.location;
    b.location = Vector2f(210, 180);
    Event({b});
    TouchesEndFrame();
    ASSERT_EQ(gGUIEvents.size(), 1u);
    EXPECT_EQ(gGUIEvents[0].type, InputEvent::kMouseDrag);
    EXPECT_EQ(gGUIEvents[0].button, 0);
    EXPECT_FLOAT_EQ(m_Input->GetMousePosition().x, 210.0f);
    // The motion is 60 and not the finger's own 10: in the frame of the lift the ended finger
    // still counted in the mean, so the mouse moves from 150 to 210 just now.
    EXPECT_FLOAT_EQ(m_Input->GetMouseMotion(0), 210.0f - 150.0f);
    m_Input->NextFrame();

    gGUIEvents.clear();
    b.phase = kTouchEnded;
    Event({b});
    TouchesEndFrame();
    EXPECT_FALSE(m_Input->GetKey(323));
    // The finger lifts where it already was, so the mouse does not move and no drag comes before
    // the mouse up.
    ASSERT_EQ(gGUIEvents.size(), 1u);
    EXPECT_EQ(gGUIEvents[0].type, InputEvent::kMouseUp);
    EXPECT_EQ(gGUIEvents[0].button, 0);
}

TEST_F(TouchInputTest, AccelerationQueueKeepsTheLastFrameWithSamples)
{
    HandleAcceleration(0.1f, 0.2f, -1.0f, 5.0);
    HandleAcceleration(0.2f, 0.3f, -0.9f, 5.5);
    ASSERT_EQ(GetAccelerationEventCount(), 2u);
    // The first sample has no earlier one to measure from, so its time step is 0.
    EXPECT_EQ(GetAccelerationEvent(0).deltaTime, 0.0f);
    EXPECT_FLOAT_EQ(GetAccelerationEvent(1).deltaTime, 0.5f);
    EXPECT_FLOAT_EQ(GetAcceleration().z, -0.9f);
    Repaint();
    Repaint();
    // No sample since: the last frame's samples stay.
    EXPECT_EQ(GetAccelerationEventCount(), 2u);
    // The first sample of a new frame empties the old list, but its time step still runs from the
    // last sample before it: 6.0 - 5.5 = 0.5.
    HandleAcceleration(0.0f, 0.0f, -1.0f, 6.0);
    ASSERT_EQ(GetAccelerationEventCount(), 1u);
    EXPECT_FLOAT_EQ(GetAccelerationEvent(0).deltaTime, 0.5f);
    // Out of range reads give a zero record.
    EXPECT_EQ(GetAccelerationEvent(5).acceleration.z, 0.0f);
}

TEST_F(TouchInputTest, MultiTouchNeedsAViewAndOrientationStartsNotifications)
{
    SetTouchViewAvailable(false);
    // Without a view the request is dropped and not kept for later, so it is made again once the
    // view exists.
    SetMultiTouchEnabled(true);
    EXPECT_FALSE(GetMultiTouchEnabled());
    SetTouchViewAvailable(true);
    SetMultiTouchEnabled(true);
    EXPECT_TRUE(GetMultiTouchEnabled());
    // Both settings are put back by hand so that they do not reach other tests.
    SetMultiTouchEnabled(false);
    SetTouchViewAvailable(false);

    // Checked before the orientation is set or read, since notifications are running once both
    // have happened.
    EXPECT_FALSE(AreDeviceOrientationNotificationsRunning());
    SetPlatformDeviceOrientation(3);
    EXPECT_EQ(GetDeviceOrientation(), 3);
    EXPECT_TRUE(AreDeviceOrientationNotificationsRunning());
    SetPlatformDeviceOrientation(0);
}

TEST(InputEventRecord, CopiesOwnTheirCommandName)
{
    InputEvent fresh;
    EXPECT_EQ(fresh.type, InputEvent::kIgnore);
    EXPECT_EQ(fresh.GetCommandName(), nullptr);
    InputEvent a;
    a.SetCommandName("Copy");
    InputEvent b(a);
    // Changing the source after the copy shows that b holds its own characters; a shared pointer
    // would now read "Paste" or freed memory.
    a.SetCommandName("Paste");
    EXPECT_STREQ(b.GetCommandName(), "Copy");
    b = a;
    EXPECT_STREQ(b.GetCommandName(), "Paste");
    // Self-assignment must not release the name before copying it.
    b = b;
    EXPECT_STREQ(b.GetCommandName(), "Paste");
    // The argument points into the buffer that the call is about to replace, so the new copy has
    // to be made before the old one is freed.
    b.SetCommandName(b.GetCommandName());
    EXPECT_STREQ(b.GetCommandName(), "Paste");
}
} // namespace
