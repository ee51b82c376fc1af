/*
 * Checks the GUI manager from outside: which scripts it calls for queued input and for a repaint,
 * in what order, and what becomes of the mouse-used flag and the keyboard focus. The fixture makes
 * a fresh manager and attaches scripts that append an entry to a shared log when called; a
 * replaced windows pass writes to the same log. A test queues events, sends them or repaints, and
 * compares the joined log with a string. Scripts hand over their depth during the call itself, so
 * the layout pass before an event settles the order of its dispatch.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Support/EngineClasses.h"

namespace
{
std::vector<std::string> gLog;

// A script whose GUI pass records what it was called with and sets its depth.
class RecordingGUIScript : public MonoBehaviour
{
public:
    RecordingGUIScript(BaseAllocator* allocator, const char* name, int depth)
        : MonoBehaviour(allocator, kCreateObjectDefault), m_Label(name), m_Depth(depth)
    {
    }

    bool CallOnGUI(InputEvent& event, bool useLayout, bool, bool doWindows, int) override
    {
        // Label and event type, then "-" when layout is off and "W" when this call was asked to do
        // the windows: "A:8W" is script A in a layout pass with windows, "B:0-" is B getting a
        // mouse-down with layout off.
        gLog.push_back(m_Label + ":" + std::to_string(event.type) + (useLayout ? "" : "-") + (doWindows ? "W" : ""));
        m_LastPosition = event.mousePosition;
        ImmediateGUIManager& gui = GetImmediateGUIManager();
        // The manager learns the depth here; the constructor just stores it.
        gui.SetDepth(m_Depth);
        if (m_SetMouseUsed)
            gui.SetMouseUsed(true);
        return event.type == m_UsesType;
    }

    std::string m_Label;
    int m_Depth;
    // Event type this script reports as used. None of the types expected in the log is -1, so by
    // default nothing is used.
    int m_UsesType = -1;
    bool m_SetMouseUsed = false;
    Vector2f m_LastPosition;
};

// Takes the place of the windows pass while a test runs. Logging is enough, as the tests look at
// where it falls between the script calls.
bool RecordWindows(InputEvent& event, int, int)
{
    gLog.push_back("windows:" + std::to_string(event.type));
    return false;
}

InputEvent MakeEvent(int type, float x = 0.0f, float y = 0.0f)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    return event;
}

// Empties the log as it joins it, so a second call shows just what happened since the first.
std::string Joined()
{
    std::string text;
    for (const std::string& entry : gLog)
        text += (text.empty() ? "" : " ") + entry;
    gLog.clear();
    return text;
}

class GUIManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        CreateImmediateGUIManager();
        ImmediateGUIManager::SetWindowsPassForTests(&RecordWindows);
        gLog.clear();
    }

    void TearDown() override
    {
        // Scripts go before the manager, because their nodes are linked into its list and leave it
        // when the script is destroyed.
        for (RecordingGUIScript* script : m_Scripts)
            DeleteObject(script);
        ImmediateGUIManager::SetWindowsPassForTests(nullptr);
        ReleaseImmediateGUIManager();
    }

    RecordingGUIScript* Attach(const char* name, int depth, bool useLayout = true)
    {
        BaseAllocator* allocator = &GetNivexDefaultAllocator();
        void* memory = allocator->Allocate(sizeof(RecordingGUIScript));
        // The script is built in memory from the same allocator it is given, and gets its instance
        // ID before its node joins the manager's list.
        RecordingGUIScript* script = new (memory) RecordingGUIScript(allocator, name, depth);
        Object::AssignNewInstanceID(script);
        script->SetUseGUILayout(useLayout);
        GetImmediateGUIManager().AddGUIScript(script->GetGUIListNode());
        m_Scripts.push_back(script);
        return script;
    }

    ImmediateGUIManager& GUI() { return GetImmediateGUIManager(); }

    std::vector<RecordingGUIScript*> m_Scripts;
};

// The windows go in front of the frontmost script with a depth above 0, or
// of the backmost one: input reaches scripts front to back, repaint draws
// back to front, each after a layout pass in attachment order.
TEST_F(GUIManagerTest, DepthOrderPlacesTheWindowsForInputAndRepaint)
{
    struct Case
    {
        std::vector<int> depths;
        const char* input;
        const char* repaint;
    };
    // Depths 3, -1, 0 sort front to back as B, C, A. A lies above depth 0, so input goes B, C,
    // windows, A. Repaint runs from the back, with the windows entry just ahead of A's: windows,
    // A, C, B. With -1 and 0 no depth is above 0, so the windows go with B, the backmost. Type 8
    // is the layout pass, 7 the repaint and 0 the mouse-down.
    const Case cases[] = {
        {{3, -1, 0}, "windows:8 A:8 B:8 C:8W B:0 C:0 windows:0 A:0W",
         "windows:8 A:8 B:8 C:8W windows:7 A:7W C:7 B:7"},
        {{-1, 0}, "windows:8 A:8 B:8W A:0 windows:0 B:0W", "windows:8 A:8 B:8W windows:7 B:7W A:7"},
    };
    for (const Case& c : cases)
    {
        const char* names[] = {"A", "B", "C"};
        for (size_t i = 0; i < c.depths.size(); ++i)
            Attach(names[i], c.depths[i]);
        GUI().QueueEvent(MakeEvent(InputEvent::kMouseDown));
        GUI().SendQueuedEvents();
        EXPECT_EQ(Joined(), c.input);
        GUI().Repaint();
        EXPECT_EQ(Joined(), c.repaint);
        for (RecordingGUIScript* script : m_Scripts)
            DeleteObject(script);
        // Keeps TearDown from deleting them again and lets the next case start without scripts.
        m_Scripts.clear();
    }
}

TEST_F(GUIManagerTest, LayoutOffScriptsGetEveryEventOnceWithoutLayoutOrWindows)
{
    Attach("A", 1, false);
    Attach("B", 1, false);
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseDown));
    GUI().QueueEvent(MakeEvent(InputEvent::kKeyDown));
    GUI().SendQueuedEvents();
    GUI().Repaint();
    // No entry has type 8 or names the windows: two events and one repaint make three rounds of
    // two calls. At equal depth A stays ahead of B in the repaint too.
    EXPECT_EQ(Joined(), "A:0- B:0- A:4- B:4- A:7- B:7-");
}

TEST_F(GUIManagerTest, WithoutScriptsNothingRunsAndTheMouseIsUnused)
{
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseDown));
    GUI().SendQueuedEvents();
    GUI().Repaint();
    EXPECT_EQ(Joined(), "");
    EXPECT_FALSE(GUI().GetMouseUsed());
}

TEST_F(GUIManagerTest, AUsedMouseDownSetsMouseUsedAndOnlyARepaintOrAPressMaySetItDirectly)
{
    RecordingGUIScript* a = Attach("A", 0);
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseDown));
    GUI().SendQueuedEvents();
    EXPECT_FALSE(GUI().GetMouseUsed()) << "an unused mouse-down";
    a->m_UsesType = InputEvent::kMouseDown;
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseDown));
    GUI().SendQueuedEvents();
    EXPECT_TRUE(GUI().GetMouseUsed()) << "a used mouse-down";

    a->m_UsesType = -1;
    a->m_SetMouseUsed = true;
    GUI().Repaint();
    EXPECT_TRUE(GUI().GetMouseUsed()) << "set from the repaint pass";
    GUI().SetMouseUsed(false);
    EXPECT_TRUE(GUI().GetMouseUsed()) << "outside a repaint the setter is ignored";
    a->m_SetMouseUsed = false;
    GUI().Repaint();
    EXPECT_FALSE(GUI().GetMouseUsed()) << "every repaint starts unused";
}

// The repaint judges the mouse where it was; a press elsewhere is judged
// where it is: one no control takes or covers clears what the repaint
// found, one a control covers or takes sets it, and the release keeps it.
TEST_F(GUIManagerTest, APressStartsTheMouseUsedFlagAfreshAtItsOwnPlace)
{
    RecordingGUIScript* a = Attach("A", 0);
    a->m_SetMouseUsed = true;
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseUp, 10.0f, 10.0f));
    GUI().SendQueuedEvents();
    GUI().Repaint();
    a->m_SetMouseUsed = false;
    ASSERT_TRUE(GUI().GetMouseUsed()) << "a control under the mouse at the repaint";
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseDown, 200.0f, 300.0f));
    GUI().SendQueuedEvents();
    EXPECT_FALSE(GUI().GetMouseUsed()) << "a press that no control takes, elsewhere";
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseUp, 200.0f, 300.0f));
    GUI().SendQueuedEvents();
    EXPECT_FALSE(GUI().GetMouseUsed()) << "its release";

    // A control that covers the place but takes no press (a box) marks it.
    a->m_SetMouseUsed = true;
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseDown, 50.0f, 50.0f));
    GUI().SendQueuedEvents();
    EXPECT_TRUE(GUI().GetMouseUsed()) << "a press on a place a control covers";
    a->m_SetMouseUsed = false;
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseUp, 50.0f, 50.0f));
    // Release and press go out in one batch. The release would leave the flag set, so the false
    // below comes from the press.
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseDown, 200.0f, 300.0f));
    GUI().SendQueuedEvents();
    EXPECT_FALSE(GUI().GetMouseUsed()) << "the next press, on nothing";

    a->m_UsesType = InputEvent::kMouseDown;
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseDown, 10.0f, 10.0f));
    GUI().SendQueuedEvents();
    EXPECT_TRUE(GUI().GetMouseUsed()) << "a press a control takes";
    a->m_UsesType = -1;
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseUp, 10.0f, 10.0f));
    GUI().SendQueuedEvents();
    EXPECT_TRUE(GUI().GetMouseUsed()) << "its release keeps it";
}

TEST_F(GUIManagerTest, AMouseMoveIsNotQueuedButTheNextRepaintCarriesIt)
{
    RecordingGUIScript* a = Attach("A", 0);
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseMove, 5.0f, 6.0f));
    GUI().QueueEvent(MakeEvent(InputEvent::kIgnore, 9.0f, 9.0f));
    EXPECT_EQ(GUI().GetQueuedEventCount(), 0u);
    GUI().Repaint();
    EXPECT_EQ(Joined(), "windows:8 A:8W windows:7 A:7W");
    // The move's position is kept and handed on with the repaint; the 9, 9 of the ignored event
    // leaves no trace.
    EXPECT_EQ(a->m_LastPosition.x, 5.0f);
    EXPECT_EQ(a->m_LastPosition.y, 6.0f);
}

TEST_F(GUIManagerTest, SeveralQueuedEventsEachGetALayoutAndADispatch)
{
    Attach("A", 0);
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseDown));
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseDrag));
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseUp));
    GUI().SendQueuedEvents();
    EXPECT_EQ(Joined(), "windows:8 A:8W windows:0 A:0W windows:8 A:8W windows:3 A:3W windows:8 A:8W windows:1 A:1W");
    EXPECT_EQ(GUI().GetQueuedEventCount(), 0u);
}

TEST_F(GUIManagerTest, FocusMovesToTheTopmostScriptWhenItsOwnerLeaves)
{
    RecordingGUIScript* a = Attach("A", 2);
    RecordingGUIScript* b = Attach("B", -1);
    GUI().SetKeyboardScriptInstanceID(a->GetInstanceID());
    GUI().QueueEvent(MakeEvent(InputEvent::kKeyDown));
    GUI().SendQueuedEvents();
    EXPECT_EQ(GUI().GetKeyboardScriptInstanceID(), a->GetInstanceID()) << "a present owner keeps focus";
    // Unlinks A without destroying it, so its ID still names a live object and focus moves because
    // the script is off the list.
    a->GetGUIListNode().RemoveFromList();
    GUI().QueueEvent(MakeEvent(InputEvent::kKeyDown));
    GUI().SendQueuedEvents();
    EXPECT_EQ(GUI().GetKeyboardScriptInstanceID(), b->GetInstanceID());
}

// A destroyed script's node leaves the manager's list with it.
TEST_F(GUIManagerTest, ADestroyedScriptLeavesTheGUI)
{
    Attach("A", 0);
    RecordingGUIScript* b = Attach("B", 1);
    GUI().QueueEvent(MakeEvent(InputEvent::kMouseDown));
    const int bID = b->GetInstanceID();
    GUI().SendQueuedEvents();
    Joined();
    // B was attached last, so this takes it off the fixture's list and TearDown does not delete it
    // twice.
    m_Scripts.pop_back();
    DeleteObject(b);
    GUI().Repaint();
    EXPECT_EQ(Joined(), "windows:8 A:8W windows:7 A:7W");
    EXPECT_EQ(InstanceIDToObjectIfLoaded(bID), nullptr);
}
} // namespace
