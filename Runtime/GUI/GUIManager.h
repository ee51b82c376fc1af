#pragma once
// The immediate-mode GUI manager: the scripts that have OnGUI, the queue of
// input events meant for the GUI, and once per frame a layout pass and a
// dispatch of every queued event, then one repaint, over those scripts in
// depth order with the in-game windows at their fixed place. It also keeps
// the small pieces of GUI state the managed GUI reads and writes (depth,
// mouse-used flag, keyboard-focus script, tab direction, last event time).
// Main thread only.

#include <deque>
#include <vector>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Utilities/IntrusiveList.h"

class MonoBehaviour;

struct GUIScriptDepthEntry
{
    int depth;
    MonoBehaviour* script;
    bool hasKeyboardControl;
    // The script may go during the pass; it is looked up again by this.
    int instanceID;
};

class ImmediateGUIManager
{
public:
    ImmediateGUIManager();
    ~ImmediateGUIManager();
    ImmediateGUIManager(const ImmediateGUIManager&) = delete;
    ImmediateGUIManager& operator=(const ImmediateGUIManager&) = delete;

    // A script whose method cache has OnGUI joins at the end; its node leaves
    // the list on its own when the script detaches.
    void AddGUIScript(BehaviourListNode& node) { m_GUIScripts.PushBack(node); }
    bool HasGUIScripts() const { return !m_GUIScripts.IsEmpty(); }

    void QueueEvent(const InputEvent& event);
    size_t GetQueuedEventCount() const { return m_EventQueue.size(); }
    void SendQueuedEvents();
    void Repaint();
    void DoGUIEvent(InputEvent& event, bool isInputEvent);
    bool DoInGameWindows(InputEvent& event, int skinMode, int windowsArgument);

    // State the managed GUI reaches through internal calls.
    int GetDepth() const { return m_Depth; }
    void SetDepth(int depth) { m_Depth = depth; }
    bool GetMouseUsed() const { return m_MouseUsed; }
    // Only the repaint pass and a press's dispatch may set it: the controls
    // mark the mouse used where they cover it, drawn or pressed on.
    void SetMouseUsed(bool used)
    {
        if (m_InRepaintPass || m_InPressDispatch)
            m_MouseUsed = used;
    }
    void SetHasKeyboardControl(bool) { m_HasKeyboardControl = true; }
    void SetDidGUIWindowsEatLastEvent(bool ate) { m_DidGUIWindowsEatLastEvent = ate; }
    bool GetDidGUIWindowsEatLastEvent() const { return m_DidGUIWindowsEatLastEvent; }
    void SetKeyboardScriptInstanceID(int instanceID) { m_KeyboardScriptInstanceID = instanceID; }
    int GetKeyboardScriptInstanceID() const { return m_KeyboardScriptInstanceID; }
    bool CurrentScriptHasKeyboardFocus() const;
    int GetKeyboardDirection() const { return m_KeyboardDirection; }
    void SetKeyboardDirection(int direction) { m_KeyboardDirection = direction; }
    float GetLastEventTime() const { return m_LastEventTime; }
    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    bool IsInRepaintPass() const { return m_InRepaintPass; }
    const std::vector<GUIScriptDepthEntry>& GetSortedScripts() const { return m_SortedScripts; }

    // Tests see the windows pass through this function instead of the
    // managed one; it answers whether the windows used the event.
    typedef bool (*WindowsPassFunction)(InputEvent& event, int skinMode, int windowsArgument);
    static void SetWindowsPassForTests(WindowsPassFunction function);

private:
    bool CallScriptGUI(const GUIScriptDepthEntry& entry, InputEvent& event, bool doWindows);
    void InvokeTabSearch(bool begin, int direction);
    void DropKeyboardControl();

    IntrusiveList m_GUIScripts;
    std::deque<InputEvent> m_EventQueue;
    int m_Depth;
    bool m_MouseUsed;
    bool m_DidGUIWindowsEatLastEvent;
    bool m_InRepaintPass;
    // True only while a mouse-down is dispatched in depth order.
    bool m_InPressDispatch;
    std::vector<GUIScriptDepthEntry> m_SortedScripts;
    bool m_HasKeyboardControl;
    int m_KeyboardDirection;
    float m_LastEventTime;
    InputEvent m_LastEvent;
    int m_KeyboardScriptInstanceID;
    // The script whose GUI code runs now (the last one called), by instance ID.
    int m_CurrentScriptInstanceID;
};

// Null before CreateImmediateGUIManager and after ReleaseImmediateGUIManager.
ImmediateGUIManager* GetImmediateGUIManagerIfExists();
ImmediateGUIManager& GetImmediateGUIManager();
// Engine start-up: makes the manager, takes the touch layer's GUI events and
// fills the player loop's and the level loader's GUI entries.
void CreateImmediateGUIManager();
// Engine shutdown: the manager and the clip stack's storage go.
void ReleaseImmediateGUIManager();
