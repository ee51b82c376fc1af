/*
 * Checks the clip stack behind GUIClip, whose state is static and shared by all tests here. Begin
 * opens a pass with a root record, Push and Pop nest clip areas inside it, and End closes it. The
 * calls take the fixture's event and rewrite its mouse position and delta for the current clip
 * space, so the tests read results from the event as well as from GUIClip. Misuse is observed
 * through the captured log.
 */
#include <gtest/gtest.h>

#include "Runtime/GUI/GUIClip.h"
#include "Runtime/Input/InputEvent.h"
#include "Support/LogCapture.h"

namespace
{
class GUIClipTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GUIClip::SetAbsoluteGUIScroll(Vector2f(0.0f, 0.0f));
        m_Event.type = InputEvent::kMouseMove;
        m_Event.mousePosition = Vector2f(15.0f, 20.0f);
        m_Event.delta = Vector2f(1.0f, 2.0f);
        GUIClip::Begin(m_Event, m_Event.type);
    }
    // Closes the pass at whatever depth the test left it, so tests need not pop their records and
    // the static stack does not leak into the next one.
    void TearDown() override { GUIClip::EndThroughException(); }

    // The type is given apart from m_Event.type, so a test can push as another kind of event
    // without changing the event.
    void Push(const Rectf& rect, int type = InputEvent::kMouseMove)
    {
        GUIClip::Push(m_Event, type, rect, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
    }

    InputEvent m_Event;
    LogCapture m_Log;
};

TEST_F(GUIClipTest, APushMovesTheOriginAndClipsChildrenToTheParent)
{
    Push(Rectf(10, 10, 100, 50));
    const Rectf top = GUIClip::GetTopRect();
    EXPECT_EQ(top, Rectf(10, 10, 100, 50));
    const Vector2f local = GUIClip::Clip(Vector2f(15, 20));
    EXPECT_EQ(local.x, 5.0f);
    EXPECT_EQ(local.y, 10.0f);
    EXPECT_EQ(m_Event.mousePosition.x, 5.0f) << "the event follows into clip space";
    EXPECT_TRUE(GUIClip::GetEnabled());

    // Five pixels left of the parent: the cut-off part becomes scroll.
    Push(Rectf(-5, 0, 20, 20));
    // The child spans -5 to 15 in the parent. Its left edge is cut at 0, leaving width 15 at the
    // parent's screen origin (10, 10).
    EXPECT_EQ(GUIClip::GetTopRect(), Rectf(10, 10, 15, 20));
    EXPECT_EQ(GUIClip::GetState().m_Stack.back().m_ScrollOffset.x, -5.0f);
    // Origin 10 plus scroll -5 plus local 0.
    EXPECT_EQ(GUIClip::Unclip(Vector2f(0, 0)).x, 5.0f) << "local 0 stays 5 pixels outside";
    GUIClip::Pop(m_Event, m_Event.type);

    // Entirely outside: no width at all.
    Push(Rectf(200, 0, 20, 20));
    // The parent is 100 wide and the child starts at 200, so nothing of it remains and the clip is
    // disabled.
    EXPECT_EQ(GUIClip::GetTopRect().width, 0.0f);
    EXPECT_FALSE(GUIClip::GetEnabled());
    EXPECT_EQ(m_Log.Entries().size(), 0u);
}

// Under a scaling GUI matrix a clip area's local point maps back to the
// screen point it came from.
TEST_F(GUIClipTest, UnclipUndoesClipUnderAGUIMatrix)
{
    Matrix4x4f scale;
    scale.MakeScale(Vector3f(0.5f, 2.0f, 1.0f));
    GUIClip::SetMatrix(m_Event, m_Event.type, scale);
    Push(Rectf(10, 10, 100, 50));
    // The inverse scale takes (15, 40) to (30, 20), and the area's origin (10, 10) is then
    // subtracted. Unclip runs the other way: (20 + 10) * 0.5 = 15 and (10 + 10) * 2 = 40.
    const Vector2f local = GUIClip::Clip(Vector2f(15, 40));
    EXPECT_FLOAT_EQ(local.x, 20.0f);
    EXPECT_FLOAT_EQ(local.y, 10.0f);
    const Vector2f screen = GUIClip::Unclip(local);
    EXPECT_FLOAT_EQ(screen.x, 15.0f);
    EXPECT_FLOAT_EQ(screen.y, 40.0f);
}

TEST_F(GUIClipTest, TheDeltaFollowsEveryPushAndPopExceptForScrollWheels)
{
    GUIClip::SetMatrix(m_Event, m_Event.type, [] {
        Matrix4x4f m;
        m.MakeScale(Vector3f(2.0f, 2.0f, 1.0f));
        return m;
    }());
    EXPECT_FLOAT_EQ(m_Event.delta.x, 0.5f) << "recomputed in the scaled space";
    // A marker value: the scroll push must leave it alone, while the pop as a mouse move replaces
    // it with 1 / 2 = 0.5.
    m_Event.delta = Vector2f(7.0f, 7.0f);
    Push(Rectf(0, 0, 50, 50), InputEvent::kScrollWheel);
    EXPECT_EQ(m_Event.delta.x, 7.0f) << "a scroll amount is not a movement";
    GUIClip::Pop(m_Event, InputEvent::kMouseMove);
    EXPECT_FLOAT_EQ(m_Event.delta.x, 0.5f);
}

TEST_F(GUIClipTest, UnbalancedStacksAndBadMatricesAreReported)
{
    GUIClip::Pop(m_Event, m_Event.type);
    EXPECT_TRUE(m_Log.Contains("Invalid GUIClip stack popping")) << "the root is never popped";

    Push(Rectf(0, 0, 10, 10));
    Push(Rectf(0, 0, 10, 10));
    // The root and two pushes make three records, so two remain after this End.
    GUIClip::End(InputEvent::kUsed);
    EXPECT_EQ(GUIClip::GetState().m_Stack.size(), 2u) << "a used event pops one record silently";
    EXPECT_FALSE(m_Log.Contains("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are "
                                "balanced (type:12)"));
    GUIClip::End(InputEvent::kRepaint);
    EXPECT_TRUE(m_Log.Contains(
        "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced (type:7)"));
    GUIClip::End(InputEvent::kRepaint);
    EXPECT_TRUE(GUIClip::GetState().m_Stack.empty()) << "the root ends the pass";
    // The stack is already empty, so this End is reported as one pop too many.
    GUIClip::End(InputEvent::kRepaint);
    EXPECT_TRUE(m_Log.Contains(
        "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced (type:7)"));
    Push(Rectf(0, 0, 10, 10));
    EXPECT_TRUE(m_Log.Contains("GUIClip pushing empty stack not allowed."));

    // Nesting deeply and unwinding in order is silent.
    m_Log.Clear();
    GUIClip::Begin(m_Event, m_Event.type);
    // Each level loses one pixel to its parent's edge, so the area is empty after about a hundred
    // levels; the records must still balance.
    for (int i = 0; i < 10000; ++i)
        Push(Rectf(1, 1, 100, 100));
    for (int i = 0; i < 10000; ++i)
        GUIClip::Pop(m_Event, m_Event.type);
    GUIClip::End(m_Event.type);
    EXPECT_EQ(m_Log.Entries().size(), 0u);

    GUIClip::Begin(m_Event, m_Event.type);
    Matrix4x4f flat;
    // Scale 0 on z makes the determinant zero, so no inverse exists and the identity stays in
    // place. Had the matrix been taken, x would clip to 7.5 rather than 15.
    flat.MakeScale(Vector3f(2.0f, 2.0f, 0.0f));
    GUIClip::SetMatrix(m_Event, m_Event.type, flat);
    EXPECT_TRUE(m_Log.Contains("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. "
                               "Did you scale by 0 on Z-axis?"));
    EXPECT_TRUE(Matrix4x4f::IsIdentity(GUIClip::GetMatrix(), 1e-6f));
    EXPECT_EQ(GUIClip::Clip(Vector2f(15, 20)).x, 15.0f) << "mouse transforms unchanged";
}
} // namespace
