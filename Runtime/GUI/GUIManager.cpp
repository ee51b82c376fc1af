/*
 * Delivers input and repaint events to the scripts that have OnGUI. Input waits in a queue until
 * the player loop's hook calls SendQueuedEvents, and a second hook calls Repaint; both end in
 * DoGUIEvent. There, scripts without GUI layout get the event at once, while the others first take
 * a layout pass that yields their depths, then the real event: input from front to back until
 * something uses it, repaint from back to front. Scripts are carried between passes by instance
 * ID, because GUI code may destroy them. Creating the manager installs the hooks and releasing it
 * removes them.
 */
#include "Runtime/GUI/GUIManager.h"

#include <algorithm>

#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIRepaintLog.h"
#include "Runtime/GUI/GameGUIState.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Mono/ManagedGUIEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponentHooks.h"

namespace
{
ImmediateGUIManager* gManager = nullptr;
ImmediateGUIManager::WindowsPassFunction gWindowsPassForTests = nullptr;

// Gives null for an ID that is no longer loaded or is not a MonoBehaviour; the type test comes
// first because static_cast checks nothing.
MonoBehaviour* ResolveScript(int instanceID)
{
    Object* object = InstanceIDToObjectIfLoaded(instanceID);
    if (object == nullptr || !Object::IsDerivedFrom(object, MonoBehaviour::kClassID))
        return nullptr;
    return static_cast<MonoBehaviour*>(object);
}

// Null while there is no MonoManager, which callers take as having no managed GUI to call.
const EngineClassCache* CommonClasses()
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// The hook functions test gManager themselves, so a call without a manager does nothing.
void QueueFromTouchLayer(const InputEvent& event)
{
    if (gManager != nullptr)
        gManager->QueueEvent(event);
}

// A script with OnGUI joins the scripts each GUI event reaches.
void AddScriptToGUI(MonoBehaviour& script)
{
    if (gManager != nullptr)
        gManager->AddGUIScript(script.GetGUIListNode());
}

void DeliverQueuedEventsHook()
{
    if (gManager != nullptr)
        gManager->SendQueuedEvents();
}

void RepaintHook()
{
    if (gManager != nullptr)
        gManager->Repaint();
}
} // namespace

ImmediateGUIManager::ImmediateGUIManager()
    : m_Depth(1),
      m_MouseUsed(false),
      m_DidGUIWindowsEatLastEvent(false),
      m_InRepaintPass(false),
      m_InPressDispatch(false),
      m_HasKeyboardControl(false),
      m_KeyboardDirection(0),
      m_LastEventTime(0.0f),
      m_KeyboardScriptInstanceID(0),
      m_CurrentScriptInstanceID(0)
{
}

ImmediateGUIManager::~ImmediateGUIManager()
{
    // The scripts keep their nodes; they only leave this list.
    m_GUIScripts.Clear();
}

// While set, this function takes the place of the managed windows pass; null brings the managed
// one back.
void ImmediateGUIManager::SetWindowsPassForTests(WindowsPassFunction function)
{
    gWindowsPassForTests = function;
}

// Mouse moves are not queued: they only replace m_LastEvent, from which the next repaint takes its
// pointer position. Ignored events leave no trace, and only presses, releases and key-downs renew
// m_LastEventTime.
void ImmediateGUIManager::QueueEvent(const InputEvent& event)
{
    if (event.type == InputEvent::kMouseMove)
    {
        m_LastEvent = event;
        return;
    }
    if (event.type == InputEvent::kIgnore)
        return;
    if (event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp ||
        event.type == InputEvent::kKeyDown)
        m_LastEventTime = float(TimeManager::GetRealTime());
    m_LastEvent = event;
    m_EventQueue.push_back(event);
}

void ImmediateGUIManager::SendQueuedEvents()
{
    while (!m_EventQueue.empty())
    {
        // The event is changed in place and popped only afterwards, so the reference stays good
        // during the call. Events queued by scripts meanwhile go out in this same loop.
        DoGUIEvent(m_EventQueue.front(), true);
        m_EventQueue.pop_front();
    }
}

void ImmediateGUIManager::Repaint()
{
    if (InputManager* input = InputManagerInstanceIfExists())
        input->SetTextFieldInput(false);
    GetGUIRepaintLog().BeginRepaint();
    // A copy, so that turning it into a repaint leaves the last real event as it was.
    InputEvent repaint = m_LastEvent;
    repaint.type = InputEvent::kRepaint;
    DoGUIEvent(repaint, false);
}

bool ImmediateGUIManager::CurrentScriptHasKeyboardFocus() const
{
    // ID 0 means no script; without the first test, two zeros would count as focus.
    return m_CurrentScriptInstanceID != 0 && m_KeyboardScriptInstanceID == m_CurrentScriptInstanceID;
}

// Runs the managed windows for one event and returns whether they used it. A missing class cache,
// method or event object counts as not used, so the scripts still get the event.
bool ImmediateGUIManager::DoInGameWindows(InputEvent& event, int skinMode, int windowsArgument)
{
    m_DidGUIWindowsEatLastEvent = false;
    if (gWindowsPassForTests != nullptr)
        return gWindowsPassForTests(event, skinMode, windowsArgument);
    const EngineClassCache* classes = CommonClasses();
    if (classes == nullptr || classes->beginWindows == nullptr)
        return false;
    MonoObject* managedEvent = NewManagedGUIEvent(event);
    if (managedEvent == nullptr)
        return false;
    GameGUIState& state = GetGameGUIState();
    MonoObject* idList = state.m_WindowListHandle != 0 ? mono_gchandle_get_target(state.m_WindowListHandle) : nullptr;
    if (classes->beginGUI != nullptr)
    {
        int instanceID = 0;
        int useLayout = 1;
        // Mono takes value arguments by address and objects by their own pointer, hence the mix in
        // this array.
        void* args[5] = {managedEvent, &skinMode, &instanceID, &useLayout, idList};
        InvokeStaticMethodLoggingException(classes->beginGUI, args);
    }
    void* args[4] = {managedEvent, &skinMode, idList, &windowsArgument};
    InvokeStaticMethodLoggingException(classes->beginWindows, args);
    // The answer is read back from the managed event, which the windows mark as used.
    return ManagedGUIEventRecord(managedEvent)->type == InputEvent::kUsed;
}

bool ImmediateGUIManager::CallScriptGUI(const GUIScriptDepthEntry& entry, InputEvent& event, bool doWindows)
{
    // Set before the call so that CurrentScriptHasKeyboardFocus answers for this script while its
    // GUI code runs.
    m_CurrentScriptInstanceID = entry.instanceID;
    return entry.script->CallOnGUI(event, true, true, doWindows, 0);
}

// Opens or closes the search for the next control to focus; direction counts only at the end, -1
// for backwards and 1 for forwards.
void ImmediateGUIManager::InvokeTabSearch(bool begin, int direction)
{
    const EngineClassCache* classes = CommonClasses();
    if (classes == nullptr)
        return;
    if (begin && classes->beginTabControlSearch != nullptr)
        InvokeStaticMethodLoggingException(classes->beginTabControlSearch, nullptr);
    if (!begin && classes->endTabControlSearch != nullptr)
    {
        void* args[1] = {&direction};
        InvokeStaticMethodLoggingException(classes->endTabControlSearch, args);
    }
}

// Sets the keyboard control to 0, so no control holds it.
void ImmediateGUIManager::DropKeyboardControl()
{
    const EngineClassCache* classes = CommonClasses();
    if (classes == nullptr || classes->setKeyboardControl == nullptr)
        return;
    int control = 0;
    void* args[1] = {&control};
    InvokeStaticMethodLoggingException(classes->setKeyboardControl, args);
}

// The event's type is switched to layout and back during the call, so decisions below use the
// saved type.
void ImmediateGUIManager::DoGUIEvent(InputEvent& event, bool isInputEvent)
{
    if (m_GUIScripts.IsEmpty())
    {
        m_MouseUsed = false;
        return;
    }

    const int type = event.type;
    // A press is judged where it is: what the last repaint found under the
    // mouse was found at the previous pointer position, and a touch may land
    // anywhere. From here the flag says whether a control took this press or
    // covers its place.
    if (isInputEvent && type == InputEvent::kMouseDown)
        m_MouseUsed = false;
    int tabDirection = 0;
    if (type == InputEvent::kKeyDown && (event.character == 9 || event.character == 25))
    {
        // The shift modifier alone decides the direction, whichever of the two characters came.
        tabDirection = (event.modifiers & InputEvent::kShift) != 0 ? -1 : 1;
        InvokeTabSearch(true, 0);
    }

    // Safe walk: every node is set aside and put back (before the marker)
    // when its turn comes, so a script that leaves meanwhile is skipped and
    // one that joins (after the marker) waits for the next event.
    std::vector<int> layoutScripts;
    {
        IntrusiveList pending;
        size_t scriptCount = 0;
        while (IntrusiveListNode* node = m_GUIScripts.GetFirst())
        {
            pending.PushBack(*node);
            ++scriptCount;
        }
        layoutScripts.reserve(scriptCount);
        BehaviourListNode marker(nullptr);
        // The list is empty at this point, so the marker separates the nodes put back from those
        // appended during the walk.
        m_GUIScripts.PushBack(marker);
        while (IntrusiveListNode* node = pending.GetFirst())
        {
            // Back in the list before its script is called, so the script can take its node out in
            // the normal way.
            m_GUIScripts.InsertBefore(marker, *node);
            MonoBehaviour* script = static_cast<MonoBehaviour*>(static_cast<BehaviourListNode*>(node)->owner);
            if (script->GetUseGUILayout())
            {
                // Only the ID is kept, since scripts called later in this walk may destroy this
                // one.
                layoutScripts.push_back(script->GetInstanceID());
                continue;
            }
            m_Depth = 1;
            m_HasKeyboardControl = false;
            m_CurrentScriptInstanceID = script->GetInstanceID();
            script->CallOnGUI(event, false, false, false, 0);
        }
        marker.RemoveFromList();
    }
    if (layoutScripts.empty())
        return;

    // Layout pass.
    event.type = InputEvent::kLayout;
    DoInGameWindows(event, 0, 0);
    m_SortedScripts.clear();
    m_SortedScripts.reserve(layoutScripts.size());
    const size_t count = layoutScripts.size();
    size_t called = 0;
    for (int instanceID : layoutScripts)
    {
        MonoBehaviour* script = ResolveScript(instanceID);
        if (script == nullptr)
            continue;
        ++called;
        // Defaults for this script; what its layout call leaves in both fields goes into its entry
        // below.
        m_Depth = 1;
        m_HasKeyboardControl = false;
        m_CurrentScriptInstanceID = script->GetInstanceID();
        script->CallOnGUI(event, true, true, called == count, 0);
        m_SortedScripts.push_back(GUIScriptDepthEntry{m_Depth, script, m_HasKeyboardControl, instanceID});
    }
    // Lowest depth first, which is the front. Equal depths keep the list's order: A, B, C with
    // depths 1, 0, 1 become B, A, C.
    std::stable_sort(m_SortedScripts.begin(), m_SortedScripts.end(),
                     [](const GUIScriptDepthEntry& a, const GUIScriptDepthEntry& b) { return a.depth < b.depth; });

    // Focus stays with its script as long as that is alive and took part in this layout pass;
    // otherwise the front script gets it, or none if there is none.
    bool focusKept = false;
    if (m_KeyboardScriptInstanceID != 0 && ResolveScript(m_KeyboardScriptInstanceID) != nullptr)
    {
        for (const GUIScriptDepthEntry& entry : m_SortedScripts)
            focusKept = focusKept || entry.instanceID == m_KeyboardScriptInstanceID;
    }
    if (!focusKept)
        m_KeyboardScriptInstanceID = m_SortedScripts.empty() ? 0 : m_SortedScripts.front().instanceID;

    event.type = type;
    bool used = false;
    if (isInputEvent)
    {
        m_InPressDispatch = type == InputEvent::kMouseDown;
        bool windowsDone = false;
        bool nextGetsWindows = false;
        for (size_t i = 0; i < m_SortedScripts.size(); ++i)
        {
            const GUIScriptDepthEntry& entry = m_SortedScripts[i];
            // The windows get the event just before the first script with depth above 0, or before
            // the last script if there is none. With depths -1, 0, 2 the first two scripts come
            // first, then the windows, then the third.
            if (!windowsDone && (i + 1 == m_SortedScripts.size() || entry.depth > 0))
            {
                windowsDone = true;
                if (DoInGameWindows(event, 0, 0))
                {
                    used = true;
                    break;
                }
                nextGetsWindows = true;
            }
            // Only the script right after the windows pass is called with the windows flag.
            const bool doWindows = nextGetsWindows;
            nextGetsWindows = false;
            // An earlier script's GUI code may have destroyed this one.
            if (ResolveScript(entry.instanceID) == nullptr)
                continue;
            // Once used, the event does not reach the scripts further back.
            if (CallScriptGUI(entry, event, doWindows))
            {
                used = true;
                break;
            }
        }
        m_InPressDispatch = false;
        // A press that nothing took, such as one beside all controls, ends keyboard control.
        if (type == InputEvent::kMouseDown && !used)
            DropKeyboardControl();
        // Added to what is there and not assigned, because the flag may already have been set
        // while the press was being handled.
        if (type == InputEvent::kMouseDown || type == InputEvent::kMouseUp)
            m_MouseUsed = m_MouseUsed || used;
    }
    else
    {
        m_InRepaintPass = true;
        // Cleared so that the flag tells what this repaint finds, not what the last one did.
        m_MouseUsed = false;
        DoInGameWindows(event, 0, 0);
        // The windows draw at the end of the backmost script in front of
        // which they stand: the first one met from the back whose neighbour
        // towards the front has depth 0 or less, else the front one.
        size_t windowsEntry = 0;
        // With depths -1, 0, 2, 5 the search passes index 3, whose neighbour has depth 2, and
        // stops at index 2, whose neighbour has depth 0.
        for (size_t i = m_SortedScripts.size(); i-- > 1;)
        {
            if (m_SortedScripts[i - 1].depth <= 0)
            {
                windowsEntry = i;
                break;
            }
        }
        // From back to front, so that front scripts draw over those behind. The loop form lets i
        // reach 0 without the unsigned index wrapping.
        for (size_t i = m_SortedScripts.size(); i-- > 0;)
        {
            const GUIScriptDepthEntry& entry = m_SortedScripts[i];
            if (ResolveScript(entry.instanceID) == nullptr)
                continue;
            CallScriptGUI(entry, event, i == windowsEntry);
        }
        m_InRepaintPass = false;
        used = false;
    }

    // The search ends by moving focus only if no control used the key itself; a repaint leaves
    // tabDirection at 0.
    if (tabDirection != 0 && !used)
        InvokeTabSearch(false, tabDirection);
}

ImmediateGUIManager* GetImmediateGUIManagerIfExists()
{
    return gManager;
}

// Needs CreateImmediateGUIManager to have run; where that is not certain, take the pointer form
// above.
ImmediateGUIManager& GetImmediateGUIManager()
{
    return *gManager;
}

// A second call changes nothing. The manager exists before the hooks are set, so the first call
// through them finds it.
void CreateImmediateGUIManager()
{
    if (gManager != nullptr)
        return;
    gManager = new ImmediateGUIManager();
    SetGUIEventQueueFunction(&QueueFromTouchLayer);
    GetScriptComponentHooks().addGUIScript = &AddScriptToGUI;
    GetPlayerLoopHooks().guiDeliverQueuedEvents = &DeliverQueuedEventsHook;
    GetPlayerLoopHooks().guiRender = &RepaintHook;
    GetLevelLoadingHooks().releaseImmediateGUIManager = &ReleaseImmediateGUIManager;
}

void ReleaseImmediateGUIManager()
{
    if (gManager == nullptr)
        return;
    // The hooks go before the manager does, so none is left leading to it. Releasing twice is
    // harmless, as the pointer is null by then.
    SetGUIEventQueueFunction(nullptr);
    GetScriptComponentHooks().addGUIScript = nullptr;
    GetPlayerLoopHooks().guiDeliverQueuedEvents = nullptr;
    GetPlayerLoopHooks().guiRender = nullptr;
    GetLevelLoadingHooks().releaseImmediateGUIManager = nullptr;
    delete gManager;
    gManager = nullptr;
    ReleaseGUIClipState();
}
