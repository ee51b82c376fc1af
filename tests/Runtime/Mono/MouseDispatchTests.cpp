// Mouse-event dispatch from the managed dispatcher over a real scene: a
// camera, the physics scene and the input manager's mouse, one dispatch per
// frame. The scene and the receiving script are in
// tests/managed/Tests/MouseDispatchScripts.cs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "ScriptSceneFixture.h"

namespace
{
const float kWidth = 320, kHeight = 480;
const Vector2f kCentre(kWidth / 2, kHeight / 2);
const Vector2f kCorner(2, 2);

class MouseDispatchTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        PlacePhysicsManager();
        m_Input = Object::Produce<InputManager>();
        Place(kInputManagerSlot, m_Input);
        RenderManager* render = Object::Produce<RenderManager>();
        render->SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        Place(kRenderManagerSlot, render);
        ASSERT_EQ("", RunCheck("MouseDispatchChecks", "MakeScene", nullptr, 0));
    }
    void TearDown() override
    {
        if (m_MadeGUI)
            ReleaseImmediateGUIManager();
        // Lift the button so the dispatcher's stored records end empty.
        if (m_Input != nullptr)
        {
            RunCheck("MouseDispatchChecks", "DropScene", nullptr, 0);
            m_Input->SetKeyState(kMouseButton0, false);
            RunCheck("MouseDispatchChecks", "Dispatch", nullptr, 0);
        }
        ScriptSceneFixture::TearDown();
    }

    // One frame: the pointer and button as given, one dispatch; what the
    // objects received, in order.
    std::string Frame(const Vector2f& pointer, bool down)
    {
        m_Input->SetMousePosition(pointer);
        m_Input->SetKeyState(kMouseButton0, down);
        EXPECT_EQ("", RunCheck("MouseDispatchChecks", "Dispatch", nullptr, 0));
        m_Input->NextFrame();
        return Take();
    }
    static void Call(const char* method, int value)
    {
        void* arguments[1] = {&value};
        CallStatic("MouseDispatchChecks", method, arguments, 1);
    }
    static void AddSecondCamera(int clearFlags, bool coversPointer)
    {
        bool covers = coversPointer;  // a managed bool is one byte
        void* arguments[2] = {&clearFlags, &covers};
        CallStatic("MouseDispatchChecks", "AddSecondCamera", arguments, 2);
    }

    InputManager* m_Input = nullptr;
    bool m_MadeGUI = false;
};
} // namespace

TEST_F(MouseDispatchTest, PressHoldReleaseEnterOverAndExitFrameByFrame)
{
    EXPECT_EQ("Target Down,Target Drag,Target Enter,Target Over", Frame(kCentre, true));
    EXPECT_EQ("Target Drag,Target Over", Frame(kCentre, true));
    // Held away from the box: the press stays with it, the hover leaves.
    EXPECT_EQ("Target Drag,Target Exit", Frame(kCorner, true));
    EXPECT_EQ("Target Up", Frame(kCorner, false));
    EXPECT_EQ("Target Enter,Target Over", Frame(kCentre, false));
    EXPECT_EQ("Target Exit", Frame(kCorner, false));
    // Pressing over empty space sends nothing.
    EXPECT_EQ("", Frame(kCorner, true));
    EXPECT_EQ("", Frame(kCorner, false));
}

TEST_F(MouseDispatchTest, LaterCamerasClearOnlyWhenTheyClearTheColourAndCoverThePointer)
{
    struct Case
    {
        int clearFlags;
        bool coversPointer;
        const char* received;
    };
    const Case cases[] = {
        {1, true, ""},                           // skybox: hides the first camera's hit
        {2, true, ""},                           // solid colour: likewise
        {3, true, "Target Enter,Target Over"},   // depth only: keeps it
        {4, true, "Target Enter,Target Over"},   // nothing: keeps it
        {2, false, "Target Enter,Target Over"},  // not under the pointer: takes no part
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "clear flags " << c.clearFlags << (c.coversPointer ? "" : ", aside"));
        AddSecondCamera(c.clearFlags, c.coversPointer);
        EXPECT_EQ(c.received, Frame(kCentre, false));
        CallStatic("MouseDispatchChecks", "DropSecondCamera", nullptr, 0);
        Frame(kCorner, false);
    }
}

TEST_F(MouseDispatchTest, LayerTwoFarClipZeroAndTheGUIsMouseUsedFlag)
{
    Call("PutTargetOnLayer", 2);
    EXPECT_EQ("", Frame(kCentre, true));
    EXPECT_EQ("", Frame(kCentre, false));
    Call("PutTargetOnLayer", 0);

    Call("SetFarClip", 0);
    Call("ClearMainCamera", 3);
    EXPECT_EQ("", Frame(kCentre, false));
    Call("SetFarClip", 1000);

    // With the mouse used by the GUI, exit and release go to what was stored.
    EXPECT_EQ("Target Down,Target Drag,Target Enter,Target Over", Frame(kCentre, true));
    // A script's OnGUI uses a click, which sets the flag.
    ASSERT_EQ(nullptr, GetImmediateGUIManagerIfExists());
    CreateImmediateGUIManager();
    m_MadeGUI = true;
    ASSERT_NE(NewScripted("GUIEventScript"), nullptr);
    int useType = InputEvent::kMouseDown, throwType = -1;
    void* configure[2] = {&useType, &throwType};
    CallStatic("GUIEventScript", "Configure", configure, 2);
    InputEvent click;
    click.type = InputEvent::kMouseDown;
    click.mousePosition = kCentre;
    GetImmediateGUIManager().QueueEvent(click);
    GetImmediateGUIManager().SendQueuedEvents();
    CallStatic("GUIEventScript", "TakeLog", nullptr, 0);
    throwType = -1;
    useType = -1;
    CallStatic("GUIEventScript", "Configure", configure, 2);
    ASSERT_TRUE(GetImmediateGUIManager().GetMouseUsed());
    EXPECT_EQ("Target Drag,Target Exit", Frame(kCentre, true));
    EXPECT_EQ("Target Up", Frame(kCentre, false));
    EXPECT_EQ("", Frame(kCentre, true));
}

// GUI elements under the pointer get the same messages on their own channel,
// before the physics object's; a later camera that clears the colour hides
// only the physics hit.
TEST_F(MouseDispatchTest, TheGUIElementChannelRunsBesideThePhysicsChannel)
{
    CallStatic("MouseDispatchChecks", "AddBadge", nullptr, 0);
    GUIElement::ApplyPendingChanges();
    EXPECT_EQ("Badge Down,Badge Drag,Badge Enter,Badge Over,Target Down,Target Drag,Target Enter,Target Over",
              Frame(kCentre, true));
    EXPECT_EQ("Badge Drag,Badge Over,Target Drag,Target Over", Frame(kCentre, true));
    EXPECT_EQ("Badge Up,Badge Exit,Target Up,Target Exit", Frame(kCorner, false));
    AddSecondCamera(2, true);
    EXPECT_EQ("Badge Enter,Badge Over", Frame(kCentre, false));
    CallStatic("MouseDispatchChecks", "DropSecondCamera", nullptr, 0);
    EXPECT_EQ("Badge Over,Target Enter,Target Over", Frame(kCentre, false));
}

// The player loop calls the dispatcher once per frame while the game plays.
TEST_F(MouseDispatchTest, ThePlayerLoopDispatchesEveryFrame)
{
    ASSERT_NE(nullptr, GetPlayerLoopHooks().dispatchMouseMessages);
    StartFrames();
    m_Input->SetMousePosition(kCentre);
    m_Input->SetKeyState(kMouseButton0, true);
    EXPECT_EQ("Target Down,Target Drag,Target Enter,Target Over", ScriptSceneFixture::Frame());
    m_Input->NextFrame();
    EXPECT_EQ("Target Drag,Target Over", ScriptSceneFixture::Frame());
}
